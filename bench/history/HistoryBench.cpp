// The history's figures: rows written per second through the writer's thread, the file's size
// per 100,000 connections, a day's query, and what handing a refresh over costs the thread that
// refreshes, at full speed and with the refreshes spaced out. `--quick`: a tenth of the rows, as
// a smoke run. The exit code says only whether every row was stored, never how fast.
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "core/History.h"
#include "core/HistorySettings.h"
#include "gui/app/LagProbe.h"
#include "gui/workers/HistoryWriter.h"
#include "platform/history/HistoryDatabase.h"

namespace {

using namespace tarvex;
using Clock = std::chrono::steady_clock;

constexpr int64_t kDayMs = 24LL * 60 * 60 * 1000;
constexpr int kRefreshes = 60;
// The refreshes are a minute apart, the last one at kNow: a day's range holds them all.
constexpr int64_t kNow = 1'800'000'000'000;
constexpr int64_t kStart = kNow - (kRefreshes - 1) * 60'000;

// Refresh r sees its own new connections and those of refresh r-1, still open.
history::Batch Refresh(int r, int perRefresh) {
    history::Batch batch;
    for (int n = std::max(0, (r - 1) * perRefresh); n < (r + 1) * perRefresh; ++n) {
        history::Sighting s;
        const auto address = static_cast<uint32_t>(0x0a000000 + n);
        s.key = history::Ipv4Key(kProtocolTcp, 0x0100007f, 0x409c, address, 0xbb01);
        s.state = n < r * perRefresh ? 5 : 3;
        s.hostName = "host-" + std::to_string(n) + ".example.org";
        s.firstSeenMs = s.lastSeenMs = kStart + r * 60'000;
        history::AddSighting(batch, std::move(s));
    }
    return batch;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

int64_t FolderBytes(const QString& folder) {
    int64_t bytes = 0;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) bytes += file.size();
    return bytes;
}

struct Run {
    double seconds = 0;  // from the first hand-over until all was written
    double medianHandOverMs = 0;
    double worstHandOverMs = 0;
    HistoryWriterFigures figures;
};

// Hands the 60 refreshes to a writer `gapMs` apart, as the refreshing thread would.
Run WriteRefreshes(const QString& path, int perRefresh, int gapMs) {
    HistoryWriter writer(path, history::PolicyOf({}), [] { return kNow; });
    writer.Start();
    // The batches are made first: the figures are the writer's, not the test data's.
    std::vector<history::Batch> batches;
    for (int r = 0; r < kRefreshes; ++r) batches.push_back(Refresh(r, perRefresh));
    std::vector<double> handOver;
    const auto began = Clock::now();
    for (history::Batch& batch : batches) {
        const auto before = Clock::now();
        writer.Submit(std::move(batch));
        handOver.push_back(Ms(Clock::now() - before));
        if (gapMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
    }
    writer.WaitIdle();
    Run run;
    run.seconds = Ms(Clock::now() - began) / 1000.0;
    run.figures = writer.Figures();
    std::sort(handOver.begin(), handOver.end());
    run.medianHandOverMs = handOver[handOver.size() / 2];
    run.worstHandOverMs = handOver.back();
    return run;
}

void PrintHandOver(const char* what, const Run& run) {
    std::printf("hand-over, %-12s median %.3f ms, worst %.3f ms; %zu transactions\n", what,
                run.medianHandOverMs, run.worstHandOverMs, run.figures.written);
}

// A stand-in for the reader thread: at each tick of the UI thread it hands the next refresh
// to the writer, as the program's reader does right after its read.
class ReaderStandIn {
  public:
    ReaderStandIn(std::vector<history::Batch> batches, HistoryWriter* writer)
        : batches_(std::move(batches)), writer_(writer), thread_([this] { Run(); }) {}
    ~ReaderStandIn() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    void Tick() {
        {
            const std::lock_guard lock(mutex_);
            ++due_;
        }
        wake_.notify_one();
    }

  private:
    void Run() {
        std::size_t next = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || due_ > 0; });
            if (stop_) return;
            --due_;
            lock.unlock();
            if (writer_ && next < batches_.size()) writer_->Submit(std::move(batches_[next]));
            ++next;
            lock.lock();
        }
    }

    std::vector<history::Batch> batches_;
    HistoryWriter* writer_;
    std::mutex mutex_;
    std::condition_variable wake_;
    int due_ = 0;
    bool stop_ = false;
    std::thread thread_;
};

// The writer's thread given back the priority every thread starts with, to show what its lower
// one buys; false when it could not be found or raised (raising needs root).
bool WriterAtNormalPriority() {
    for (int attempt = 0; attempt < 200; ++attempt) {
        for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs)) {
            QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
            if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "tarvex-history") {
                continue;
            }
            return ::setpriority(PRIO_PROCESS, task.toUInt(), 0) == 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

enum class Writer { None, Lowered, Normal };

struct Lag {
    int64_t worstUs = -1;      // the event loop's worst lateness
    int64_t worstBusyUs = -1;  // the UI thread's own CPU time over its worst stretch
};

// The UI thread's worst delay as the lag probe saw it, over 60 ticks `gapMs` apart, with the
// history written (`path` given) or not.
Lag WorstUiLag(QCoreApplication& app, const QString& path, Writer kind, int perRefresh, int gapMs,
               const QString& report) {
    std::unique_ptr<HistoryWriter> writer;
    if (kind != Writer::None) {
        writer = std::make_unique<HistoryWriter>(path, history::PolicyOf({}), [] { return kNow; });
        writer->Start();
        if (kind == Writer::Normal && !WriterAtNormalPriority()) return {};
    }
    std::vector<history::Batch> batches;
    for (int r = 0; r < kRefreshes; ++r) batches.push_back(Refresh(r, perRefresh));
    {
        auto probe = std::make_unique<LagProbe>(report);
        ReaderStandIn reader(std::move(batches), writer.get());
        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &app, [&] {
            reader.Tick();
            if (++ticks == kRefreshes) app.quit();
        });
        tick.start(gapMs);
        app.exec();
        if (writer) writer->WaitIdle();
        probe.reset();  // writes the report
    }
    Lag lag;
    QFile file(report);
    if (!file.open(QIODevice::ReadOnly)) return lag;
    while (!file.atEnd()) {
        const QList<QByteArray> fields = file.readLine().simplified().split(' ');
        if (fields.size() < 3) continue;
        lag.worstUs = std::max<int64_t>(lag.worstUs, fields[1].toLongLong());
        lag.worstBusyUs = std::max<int64_t>(lag.worstBusyUs, fields[2].toLongLong());
    }
    return lag;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int perRefresh = (quick ? 10'000 : 100'000) / kRefreshes + 1;
    const int rows = kRefreshes * perRefresh;

    QTemporaryDir fast;
    const QString path = fast.filePath(QStringLiteral("history.sqlite"));
    const Run full = WriteRefreshes(path, perRefresh, 0);
    std::printf("rows written:            %d in %d refreshes handed over at full speed\n", rows,
                kRefreshes);
    std::printf("write rate:              %.0f rows/s (%.2f s)\n", rows / full.seconds,
                full.seconds);
    PrintHandOver("full speed:", full);
    QTemporaryDir spaced;
    const int gapMs = quick ? 10 : 50;
    const Run paced =
        WriteRefreshes(spaced.filePath(QStringLiteral("history.sqlite")), perRefresh, gapMs);
    char what[32];
    std::snprintf(what, sizeof what, "every %d ms:", gapMs);
    PrintHandOver(what, paced);

    // The UI thread's worst delay, by the lag probe: with the history off, on, and on with its
    // writer at the priority every thread starts with, twice each in turn: a single run catches
    // whatever else the machine did at the time.
    QTemporaryDir lag;
    const int lagGapMs = quick ? 20 : 100;
    std::printf(
        "UI thread's worst delay (60 ticks %d ms apart; in brackets its own CPU time "
        "then):\n",
        lagGapMs);
    const struct {
        Writer kind;
        const char* what;
    } kinds[] = {{Writer::None, "without history:"},
                 {Writer::Lowered, "with history:"},
                 {Writer::Normal, "writer not lowered:"}};
    for (int i = 0; i < 6; ++i) {
        const auto& kind = kinds[i % 3];
        const QString name = QStringLiteral("run%1").arg(i);
        const Lag worst =
            WorstUiLag(app, lag.filePath(name + QStringLiteral(".sqlite")), kind.kind, perRefresh,
                       lagGapMs, lag.filePath(name + QStringLiteral(".txt")));
        if (worst.worstUs < 0) {
            std::printf("   %-20s n/a\n", kind.what);
            continue;
        }
        std::printf("   %-20s %.1f ms (%.1f)\n", kind.what, worst.worstUs / 1000.0,
                    worst.worstBusyUs / 1000.0);
    }

    history::HistoryDatabase db;
    if (!db.Open(path, history::HistoryDatabase::Mode::Read)) return 1;
    const int64_t stored = db.RowCount();
    const int64_t bytes = FolderBytes(fast.path());
    std::printf("file size:               %.1f MB for %lld rows, %.1f MB per 100,000\n",
                bytes / 1048576.0, static_cast<long long>(stored),
                bytes / 1048576.0 * 100'000.0 / static_cast<double>(stored));
    std::vector<history::StoredRow> found;
    const auto before = Clock::now();
    if (!db.Query(kNow - kDayMs, kNow, found)) return 1;
    std::printf("query of a day's range:  %.1f ms for %zu rows\n", Ms(Clock::now() - before),
                found.size());
    const bool complete = stored == rows && static_cast<int64_t>(found.size()) == stored;
    if (!complete) std::printf("rows missing: stored %lld\n", static_cast<long long>(stored));
    return complete ? 0 : 1;
}

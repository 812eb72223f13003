// The history's figures: rows written per second through the writer's thread, the file's size
// per 100,000 connections, a day's query, and what handing a refresh over costs the thread that
// refreshes. `--quick`: a tenth of the rows, as a smoke run. The exit code says only whether
// every row was stored, never how fast.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/History.h"
#include "core/HistorySettings.h"
#include "gui/workers/HistoryWriter.h"
#include "platform/history/HistoryDatabase.h"

namespace {

using namespace tarvex;
using Clock = std::chrono::steady_clock;

constexpr int64_t kDayMs = 24LL * 60 * 60 * 1000;
constexpr int kRefreshes = 60;

// Refresh r sees its own new connections and those of refresh r-1, still open.
history::Batch Refresh(int r, int perRefresh, int64_t atMs) {
    history::Batch batch;
    for (int n = std::max(0, (r - 1) * perRefresh); n < (r + 1) * perRefresh; ++n) {
        history::Sighting s;
        const auto address = static_cast<uint32_t>(0x0a000000 + n);
        s.key = history::Ipv4Key(kProtocolTcp, 0x0100007f, 0x409c, address, 0xbb01);
        s.state = n < r * perRefresh ? 5 : 3;
        s.hostName = "host-" + std::to_string(n) + ".example.org";
        s.firstSeenMs = s.lastSeenMs = atMs;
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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int rows = quick ? 10'000 : 100'000;
    const int perRefresh = rows / kRefreshes + 1;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    // The refreshes are a minute apart, the last one now: a day's range holds them all.
    const int64_t now = 1'800'000'000'000;
    const int64_t start = now - (kRefreshes - 1) * 60'000;

    std::vector<double> handOver;
    Clock::time_point began;
    {
        HistoryWriter writer(path, history::PolicyOf({}), [now] { return now; });
        writer.Start();
        // The batches are made first: the figure is the writer's, not the test data's.
        std::vector<history::Batch> batches;
        for (int r = 0; r < kRefreshes; ++r) {
            batches.push_back(Refresh(r, perRefresh, start + r * 60'000));
        }
        writer.WaitIdle();
        began = Clock::now();
        for (history::Batch& batch : batches) {
            const auto before = Clock::now();
            writer.Submit(std::move(batch));
            handOver.push_back(Ms(Clock::now() - before));
        }
        writer.WaitIdle();
        const double seconds = Ms(Clock::now() - began) / 1000.0;
        const HistoryWriterFigures figures = writer.Figures();
        std::printf("rows written:            %d in %d refreshes (%zu transactions, %zu joined)\n",
                    kRefreshes * perRefresh, kRefreshes, figures.written, figures.coalesced);
        std::printf("write rate:              %.0f rows/s (%.2f s)\n",
                    kRefreshes * perRefresh / seconds, seconds);
    }
    std::sort(handOver.begin(), handOver.end());
    std::printf(
        "hand-over per refresh:   median %.3f ms, worst %.3f ms (on the refreshing thread)\n",
        handOver[handOver.size() / 2], handOver.back());

    history::HistoryDatabase db;
    if (!db.Open(path, history::HistoryDatabase::Mode::Read)) return 1;
    const int64_t stored = db.RowCount();
    const int64_t bytes = FolderBytes(dir.path());
    std::printf("file size:               %.1f MB for %lld rows, %.1f MB per 100,000\n",
                bytes / 1048576.0, static_cast<long long>(stored),
                bytes / 1048576.0 * 100'000.0 / static_cast<double>(stored));
    std::vector<history::StoredRow> found;
    const auto before = Clock::now();
    if (!db.Query(now - kDayMs, now, found)) return 1;
    std::printf("query of a day's range:  %.1f ms for %zu rows\n", Ms(Clock::now() - before),
                found.size());
    const bool complete =
        stored == kRefreshes * perRefresh && static_cast<int64_t>(found.size()) == stored;
    if (!complete) std::printf("rows missing: stored %lld\n", static_cast<long long>(stored));
    return complete ? 0 : 1;
}

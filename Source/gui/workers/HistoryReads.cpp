// The history window's reads on their threads, and their end at exit.
#include "gui/workers/HistoryReads.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <optional>
#include <utility>

#include "core/Export.h"
#include "core/HistoryExport.h"
#include "core/HistoryRecorder.h"
#include "core/HistoryTable.h"

namespace tarvex {

// What a read and its holder share; the receiver is reached only under the lock, so a read
// never posts to a window that is going.
struct HistoryRead::Shared {
    // The same stop object goes to the read's cursors and to its ReadThreads entry, so the
    // holder's Detach and StopHistoryReads at exit both end this one read.
    std::shared_ptr<history::ReadStop> stop = std::make_shared<history::ReadStop>();
    std::mutex mutex;
    std::condition_variable wake;
    QObject* receiver = nullptr;
    // Pages asked for and not yet begun; starting at one brings the first page without any call to
    // More.
    int wanted = 1;

    template <class Call>
    void Post(Call call) {
        std::lock_guard lock(mutex);
        if (receiver) QMetaObject::invokeMethod(receiver, std::move(call), Qt::QueuedConnection);
    }

    // Waits until a page is asked for, at most `idleMs` (none: no bound).
    enum class Wait { Wanted, Idle, Stopped };
    // A stop wins over pages still wanted: with wanted at 2 and the stop set, it returns Stopped
    // and leaves wanted as it is.
    Wait TakeWanted(std::optional<int> idleMs) {
        std::unique_lock lock(mutex);
        const auto ready = [this] { return wanted > 0 || stop->Stopped(); };
        if (!idleMs) {
            wake.wait(lock, ready);
        } else if (!wake.wait_for(lock, std::chrono::milliseconds(*idleMs), ready)) {
            return Wait::Idle;
        }
        if (stop->Stopped()) return Wait::Stopped;
        --wanted;
        return Wait::Wanted;
    }

    // The stop is set under the same lock that TakeWanted's predicate reads, so a waiting read
    // either sees it at once or is woken by the notify below.
    void Detach() {
        {
            std::lock_guard lock(mutex);
            receiver = nullptr;
            stop->Stop();
        }
        wake.notify_all();
    }
};

namespace {

constexpr int kExportPageRows = 1000;

// Times as the user's clock shows them, to the second. The C library's conversion: a filter
// makes this text for every row it looks at, and QDateTime's local time costs far more.
std::string TimeText(int64_t ms) {
    // Seconds are floored, not truncated toward zero: -1 ms gives (-1 - 999) / 1000 = -1 second,
    // 1969-12-31 23:59:59 UTC, not the epoch itself.
    const auto seconds = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    std::tm local{};
    char text[32] = {};
    // A time the C library cannot convert or format shows as empty text.
    if (::localtime_r(&seconds, &local) == nullptr ||
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0) {
        return {};
    }
    return text;
}

// Case-folded; ASCII text, the most of it, without a round trip through UTF-16.
std::string Folded(const std::string& text) {
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // Only text with a byte of 0x80 or above pays for the UTF-16 round trip and Qt's full case
    // folding.
    if (!ascii) return QString::fromStdString(text).toCaseFolded().toStdString();
    std::string folded = text;
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

// Every column's text joined by line ends and case-folded: a filter word never holds a line
// end, so it is found in the joined text exactly when it is found in one column.
bool PassesFilter(const history::Sighting& s, const HistoryQuery& query) {
    // An empty filter lets every row through without building any text.
    if (query.filter.empty()) return true;
    std::string joined;
    for (int c = 0; c < history::column::Count; ++c) {
        joined += HistoryCellText(s, c, query.settings);
        joined += '\n';
    }
    return history::PassesQuickFilter({Folded(joined)}, query.filter);
}

QString FailureText(const history::StoreResult& result) {
    // The result's own detail is preferred; only when it is empty does the status's general text
    // stand in.
    const std::string text = result.detail.empty()
                                 ? history::StoreStatusText(result.status, result.detail)
                                 : result.detail;
    return QString::fromStdString(text);
}

// The next row that passes the filter; `end` when there is none.
history::StoreResult NextShown(history::HistoryCursor& cursor, const HistoryQuery& query,
                               history::StoredRow& row, bool& end) {
    while (true) {
        history::StoreResult result = cursor.Next(row, end);
        // Rows the filter rejects are skipped here, so callers count and page only the rows that
        // are shown; an error or the end returns at once.
        if (!result || end || PassesFilter(row.sighting, query)) return result;
    }
}

// The threads of the reads, so exit can stop and wait for them; each is deleted on the UI
// thread once it has finished.
class ReadThreads {
  public:
    static ReadThreads& Instance() {
        static ReadThreads threads;
        return threads;
    }

    void Launch(std::function<void()> work, std::shared_ptr<history::ReadStop> stop) {
        static std::once_flag atExit;
        // The exit routine is registered once, at the first launch, and runs when the application
        // object is destroyed.
        std::call_once(atExit, [] { qAddPostRoutine([] { StopHistoryReads(2000); }); });
        QThread* thread = QThread::create(std::move(work));
        thread->setObjectName(QStringLiteral("tarvex-history-read"));
        // Queued to the application object, so Reap, and the delete in it, run on the UI thread
        // and not on the finishing thread.
        QObject::connect(
            thread, &QThread::finished, QCoreApplication::instance(),
            [this, thread] { Reap(thread); }, Qt::QueuedConnection);
        {
            std::lock_guard lock(mutex_);
            // The entry is added before the start, so even a thread that finishes at once is found
            // by Reap.
            running_.push_back({thread, std::move(stop)});
        }
        thread->start();
    }

    void StopAll(int boundMs) {
        std::vector<Entry> entries;
        {
            std::lock_guard lock(mutex_);
            // Once the entries are taken, a Reap still queued for one of them finds nothing and
            // returns, so each thread is deleted only once.
            entries.swap(running_);
        }
        for (Entry& entry : entries) entry.stop->Stop();
        // One deadline for all threads: the bound limits the whole wait, not each thread's.
        const QDeadlineTimer deadline(boundMs);
        for (Entry& entry : entries) {
            // One that does not end in time is left to the process's end rather than waited for.
            if (entry.thread->wait(deadline)) delete entry.thread;
        }
    }

    int Running() {
        std::lock_guard lock(mutex_);
        return static_cast<int>(running_.size());
    }

  private:
    struct Entry {
        QThread* thread;
        std::shared_ptr<history::ReadStop> stop;
    };

    void Reap(QThread* thread) {
        {
            std::lock_guard lock(mutex_);
            const auto it = std::find_if(running_.begin(), running_.end(),
                                         [thread](const Entry& e) { return e.thread == thread; });
            if (it == running_.end()) return;
            running_.erase(it);
        }
        thread->wait();  // it has finished; this only lets its last instructions run
        delete thread;
    }

    std::mutex mutex_;
    std::vector<Entry> running_;
};

// An open query holds its snapshot of the file, and while it does the writer's log cannot start
// over; a read the window leaves idle lets go, and later opens again past the rows it gave.
void RunPages(const std::shared_ptr<HistoryRead::Shared>& shared, const HistoryQuery& query,
              int pageRows, int idleMs, const std::function<void(HistoryPage)>& onPage) {
    // The page travels in a shared pointer so the queued call carries it without copying its rows;
    // the call moves it out when it runs.
    const auto deliver = [&](HistoryPage page) {
        auto landed = std::make_shared<HistoryPage>(std::move(page));
        shared->Post([onPage, landed] { onPage(std::move(*landed)); });
    };
    // No file yet: the history has never been kept, nothing to show.
    if (!QFileInfo::exists(query.path)) {
        // One empty page marked as the end, with a default result.
        deliver({{}, true, {}});
        return;
    }
    std::unique_ptr<history::HistoryCursor> cursor;
    std::size_t given = 0;
    // Reopening skips as many shown rows as were already delivered: after two pages of 500, given
    // is 1000, and the reopened cursor drops 1000 filtered rows before the next page begins.
    const auto open = [&]() -> history::StoreResult {
        cursor = std::make_unique<history::HistoryCursor>(shared->stop);
        history::StoreResult result = cursor->Open(query.path, query.range);
        bool end = false;
        for (std::size_t skipped = 0; result && !end && skipped < given; ++skipped) {
            history::StoredRow row;
            result = NextShown(*cursor, query, row, end);
        }
        return result;
    };
    if (history::StoreResult result = open(); !result) {
        // A failure to open arrives as a single ending page carrying the result, unless the read
        // was stopped.
        if (!shared->stop->Stopped()) deliver({{}, true, std::move(result)});
        return;
    }
    while (true) {
        // With no cursor open there is no snapshot to give up, so the wait has no bound.
        const auto wait = shared->TakeWanted(cursor ? std::optional<int>(idleMs) : std::nullopt);
        if (wait == HistoryRead::Shared::Wait::Stopped) return;
        if (wait == HistoryRead::Shared::Wait::Idle) {
            // Dropping the cursor releases the file's snapshot; the loop then waits, without a
            // bound, for the next request.
            cursor.reset();
            continue;
        }
        HistoryPage page;
        // After an idle spell the cursor is reopened only when a page is actually asked for.
        if (!cursor) page.result = open();
        while (page.result && static_cast<int>(page.rows.size()) < pageRows) {
            history::StoredRow row;
            page.result = NextShown(*cursor, query, row, page.end);
            if (page.end || !page.result) break;
            page.rows.push_back(std::move(row));
        }
        // A read stopped while filling a page delivers nothing, not even the rows already
        // gathered.
        if (shared->stop->Stopped()) return;
        // A failed page is marked as the end, so it is the last one delivered and the thread
        // returns below.
        if (!page.result) page.end = true;
        // Only delivered rows count toward what a later reopen skips.
        given += page.rows.size();
        const bool end = page.end;
        deliver(std::move(page));
        if (end) return;
    }
}

HistoryExportDone RunExport(const std::shared_ptr<HistoryRead::Shared>& shared,
                            const HistoryQuery& query, const QString& file, bool json) {
    HistoryExportDone done;
    QSaveFile out(file);
    // QSaveFile writes aside and replaces the target only at commit, so a failed or stopped export
    // leaves any older file in place.
    if (!out.open(QIODevice::WriteOnly)) return {0, out.errorString()};
    const auto write = [&out](const std::string& text) {
        return out.write(text.data(), static_cast<qint64>(text.size())) ==
               static_cast<qint64>(text.size());
    };
    // CSV gets its header line from an empty table, with the flag set so only the header is
    // written; JSON opens the array.
    if (!write(json ? std::string("[") : CsvLines(history::HistoryExportTableOf({}), true))) {
        return {0, out.errorString()};
    }
    history::HistoryCursor cursor(shared->stop);
    // No history file yet: the export holds just the header, or an empty array, and is still
    // committed.
    bool end = !QFileInfo::exists(query.path);
    if (!end) {
        if (history::StoreResult r = cursor.Open(query.path, query.range); !r) {
            return {0, FailureText(r)};
        }
    }
    while (!end) {
        std::vector<history::StoredRow> stored;
        std::vector<std::vector<std::string>> texts;
        while (!end && static_cast<int>(stored.size()) < kExportPageRows) {
            history::StoredRow row;
            if (history::StoreResult r = NextShown(cursor, query, row, end); !r) {
                return {0, FailureText(r)};
            }
            if (end) break;
            std::vector<std::string> cells;
            cells.reserve(history::column::Count);
            for (int c = 0; c < history::column::Count; ++c) {
                cells.push_back(HistoryCellText(row.sighting, c, query.settings));
            }
            stored.push_back(std::move(row));
            texts.push_back(std::move(cells));
        }
        // The shown rows point into stored and texts, which are complete at this point and do not
        // grow while the table is built.
        std::vector<history::ShownRow> shown;
        shown.reserve(stored.size());
        for (std::size_t i = 0; i < stored.size(); ++i) {
            shown.push_back({&stored[i].sighting, &texts[i]});
        }
        const ExportTable table = history::HistoryExportTableOf(shown);
        // done.rows is still zero only for the first batch, which is how JsonObjects learns
        // whether this batch begins the array.
        const std::string text = json ? JsonObjects(table, done.rows == 0) : CsvLines(table, false);
        if (!write(text)) return {0, out.errorString()};
        done.rows += static_cast<int>(stored.size());
    }
    if (json && !write(JsonEnd(done.rows == 0))) return {0, out.errorString()};
    // A stopped export is discarded, and Export's thread then posts nothing.
    if (shared->stop->Stopped()) {
        out.cancelWriting();
        return done;
    }
    if (!out.commit()) return {0, out.errorString()};
    return done;
}

}  // namespace

// The two time columns use the local clock text above; every other column is left to the core's
// text.
std::string HistoryCellText(const history::Sighting& s, int column,
                            const SettingsRecord& settings) {
    switch (column) {
        case history::column::FirstSeen:
            return TimeText(s.firstSeenMs);
        case history::column::LastSeen:
            return TimeText(s.lastSeenMs);
        default:
            return history::HistoryColumnText(s, column, settings);
    }
}

// Any column not listed, LastSeen among them, sorts by last seen.
history::ReadOrder ReadOrderOf(int column) {
    using history::ReadOrder;
    switch (column) {
        case history::column::Remote:
            return ReadOrder::Remote;
        case history::column::Local:
            return ReadOrder::Local;
        case history::column::Protocol:
            return ReadOrder::Protocol;
        case history::column::State:
            return ReadOrder::State;
        case history::column::Program:
            return ReadOrder::Program;
        case history::column::Sent:
            return ReadOrder::Sent;
        case history::column::Received:
            return ReadOrder::Received;
        case history::column::FirstSeen:
            return ReadOrder::FirstSeen;
        default:
            return ReadOrder::LastSeen;
    }
}

HistoryRead::HistoryRead(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

// After this no call reaches the receiver, and the read's thread ends at its next check of the
// stop.
HistoryRead::~HistoryRead() { shared_->Detach(); }

// Each call asks for exactly one more page; calls made before the read is ready add up.
void HistoryRead::More() {
    {
        std::lock_guard lock(shared_->mutex);
        ++shared_->wanted;
    }
    shared_->wake.notify_all();
}

std::unique_ptr<HistoryRead> HistoryRead::Pages(HistoryQuery query, int pageRows, QObject* receiver,
                                                std::function<void(HistoryPage)> onPage,
                                                int idleMs) {
    auto shared = std::make_shared<Shared>();
    shared->receiver = receiver;
    ReadThreads::Instance().Launch(
        [shared, query = std::move(query), pageRows, idleMs, onPage = std::move(onPage)] {
            RunPages(shared, query, pageRows, idleMs, onPage);
        },
        shared->stop);
    // The thread holds its own reference to the shared state, so that state outlives the returned
    // holder until the thread is done.
    return std::unique_ptr<HistoryRead>(new HistoryRead(shared));
}

std::unique_ptr<HistoryRead> HistoryRead::Export(HistoryQuery query, QString file, bool json,
                                                 QObject* receiver,
                                                 std::function<void(HistoryExportDone)> onDone) {
    auto shared = std::make_shared<Shared>();
    shared->receiver = receiver;
    ReadThreads::Instance().Launch(
        [shared, query = std::move(query), file = std::move(file), json,
         onDone = std::move(onDone)] {
            auto done = std::make_shared<HistoryExportDone>(RunExport(shared, query, file, json));
            // Checked again here, so an export stopped after RunExport returns posts no result.
            if (shared->stop->Stopped()) return;
            shared->Post([onDone, done] { onDone(std::move(*done)); });
        },
        shared->stop);
    return std::unique_ptr<HistoryRead>(new HistoryRead(shared));
}

// Stops every read still registered and waits at most boundMs for them in all.
void StopHistoryReads(int boundMs) { ReadThreads::Instance().StopAll(boundMs); }

// Counts reads launched and not yet reaped or taken by StopHistoryReads.
int HistoryReadsRunning() { return ReadThreads::Instance().Running(); }

}  // namespace tarvex

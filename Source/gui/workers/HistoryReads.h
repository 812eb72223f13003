#pragma once
// The history window's reads, each on a thread of its own with its own connection: pages as
// the window scrolls, or every row of a range into an export file. A window that goes detaches
// from its read without waiting: the read ends its current step (SQLite is interrupted inside a
// long sort) and its thread is reaped by itself. At exit every read still running is stopped and
// waited for a bounded time.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/History.h"
#include "core/SettingsRecord.h"
#include "platform/history/HistoryCursor.h"

namespace tarvex {

// What a read asks: a range in an order, the quick filter, the column rules of the texts.
struct HistoryQuery {
    QString path;
    history::ReadRequest range;
    std::string filter;  // case-folded
    SettingsRecord settings;
};

// One page of a paged read, as it lands; `end` when no row is left after it.
struct HistoryPage {
    std::vector<history::StoredRow> rows;
    bool end = false;
    history::StoreResult result;
};

// How an export went: the rows written, or the reason nothing was.
struct HistoryExportDone {
    int rows = 0;
    QString error;  // empty: written
};

// The text of a column as the window shows it under `settings`.
std::string HistoryCellText(const history::Sighting& s, int column, const SettingsRecord& settings);
// The order a click on `column` asks the query for.
history::ReadOrder ReadOrderOf(int column);

class HistoryRead {
  public:
    // How long a paged read keeps its query open while no page is asked for.
    static constexpr int kIdleMs = 20'000;

    // A paged read; its first page is asked for at once. Each page lands through `onPage` on
    // `receiver`'s thread, only while the read is held. Left idle `idleMs`, it closes its query
    // (and with it its snapshot of the file) and opens it again when the next page is asked.
    static std::unique_ptr<HistoryRead> Pages(HistoryQuery query, int pageRows, QObject* receiver,
                                              std::function<void(HistoryPage)> onPage,
                                              int idleMs = kIdleMs);
    // Every row of the query written to `file` as JSON or CSV, a page at a time; the old file
    // stays until the new one is whole. `onDone` lands on `receiver`'s thread.
    static std::unique_ptr<HistoryRead> Export(HistoryQuery query, QString file, bool json,
                                               QObject* receiver,
                                               std::function<void(HistoryExportDone)> onDone);

    // Detaches and stops, never waits: nothing of the read reaches the receiver from now on.
    ~HistoryRead();
    HistoryRead(const HistoryRead&) = delete;
    HistoryRead& operator=(const HistoryRead&) = delete;

    // Asks for one more page.
    void More();

    struct Shared;

  private:
    explicit HistoryRead(std::shared_ptr<Shared> shared);
    std::shared_ptr<Shared> shared_;
};

// Stops every read still running and waits at most `boundMs` for them to end; run at exit.
void StopHistoryReads(int boundMs);
// How many reads' threads have not been reaped yet.
int HistoryReadsRunning();

}  // namespace tarvex

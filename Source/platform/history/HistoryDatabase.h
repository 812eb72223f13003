#pragma once
// The history's SQLite file through Qt's SQL module: schema, migrations, writes and queries.
// One object is one connection, used on the thread that made it.

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "core/History.h"
#include "core/HistoryRecorder.h"

namespace tarvex::history {

// How a step on the file went; `detail` is SQLite's own text of a failure.
struct StoreResult {
    StoreStatus status = StoreStatus::Ok;
    std::string detail;
    explicit operator bool() const { return status == StoreStatus::Ok; }
};

class HistoryDatabase {
  public:
    // The schema version this program writes.
    static constexpr int kSchemaVersion = 2;

    HistoryDatabase();
    ~HistoryDatabase();
    HistoryDatabase(const HistoryDatabase&) = delete;
    HistoryDatabase& operator=(const HistoryDatabase&) = delete;

    // Opens (and for writing creates) the file. Writing: WAL mode, and the schema brought up to
    // `targetVersion`; a file of a newer schema is left alone (TooNew). Reading: nothing is
    // changed in the file.
    enum class Mode { Write, Read };
    StoreResult Open(const QString& path, Mode mode, int targetVersion = kSchemaVersion);
    int SchemaVersion();

    // Spans a run left open (it ended, or crashed) end where they were last seen.
    StoreResult CloseOpenRows();
    // One transaction: all of `changes` or none. On success `open` follows the new rows.
    StoreResult Apply(const Changes& changes, OpenRows& open);

    // Retention, a bounded number of rows at a time; `deleted` gets how many went.
    StoreResult DeleteSeenBefore(int64_t cutoffMs, int limit, int& deleted);
    StoreResult DeleteOldestEnded(int limit, int& deleted);
    // Gives free pages back to the file system, at most `pages` of them.
    StoreResult ReleaseFreePages(int pages);
    // Bytes the rows take up (pages in use); free pages not counted.
    int64_t UsedBytes();

    // Rows whose span meets [fromMs, toMs], newest first.
    StoreResult Query(int64_t fromMs, int64_t toMs, std::vector<StoredRow>& rows);

    // Runs PRAGMA integrity_check; its first line ("ok" for a sound file).
    std::string IntegrityCheck();
    int64_t RowCount();

    // The Qt connection's name, for a read that steps its own query on this connection.
    const QString& ConnectionName() const { return name_; }

  private:
    StoreResult OpenAs(const QString& path, Mode mode, int targetVersion, bool immutable);
    StoreResult Migrate(int from, int to);
    StoreResult Exec(const char* sql);

    const QString name_;  // the Qt connection's name, one per object
    QString path_;
};

}  // namespace tarvex::history

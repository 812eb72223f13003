#pragma once
// A read of the history one row at a time: one time range, sorted by the query itself, on a
// read-only connection of its own, used on the thread that opened it. Another thread may stop
// it at any moment, even inside a long sort.

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/history/HistoryDatabase.h"

struct sqlite3;
class QSqlQuery;

namespace tarvex::history {

// What the rows are sorted by; rows that tie go by their id in the same direction.
enum class ReadOrder {
    LastSeen,
    FirstSeen,
    Remote,
    Local,
    Protocol,
    State,
    Program,
    Sent,
    Received
};

struct ReadRequest {
    int64_t fromMs = 0;
    int64_t toMs = 0;
    ReadOrder order = ReadOrder::LastSeen;
    bool descending = true;
};

// Shared by a read and whoever may stop it; every member is safe from any thread.
class ReadStop {
  public:
    // The read's running step ends at once, and every later one.
    void Stop();
    bool Stopped() const { return stopped_.load(std::memory_order_relaxed); }

  private:
    friend class HistoryCursor;
    // The connection a stop interrupts; only while it is open.
    void Attach(sqlite3* handle);
    void Detach();

    std::mutex mutex_;
    sqlite3* handle_ = nullptr;
    std::atomic<bool> stopped_{false};
};

class HistoryCursor {
  public:
    explicit HistoryCursor(std::shared_ptr<ReadStop> stop);
    ~HistoryCursor();
    HistoryCursor(const HistoryCursor&) = delete;
    HistoryCursor& operator=(const HistoryCursor&) = delete;

    // Opens the file read-only and starts the query; rows come from Next.
    StoreResult Open(const QString& path, const ReadRequest& request);
    // The next row into `row`; `end` once there is none. A stopped read fails.
    StoreResult Next(StoredRow& row, bool& end);

  private:
    std::shared_ptr<ReadStop> stop_;
    HistoryDatabase db_;
    std::unique_ptr<QSqlQuery> query_;
};

}  // namespace tarvex::history

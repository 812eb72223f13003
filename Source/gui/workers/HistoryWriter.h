#pragma once
// The history's writer: a thread of its own ("tarvex-history") that writes what it is handed
// as one transaction per wake-up (the batches waiting by then joined) and keeps the file within
// its limits. Batches come through a queue that any thread may hand to (the reader thread does,
// straight after each read): handing over never waits on the disk, the queue is short, and
// when it is full the newest batch is joined into the last one waiting. Stopping waits a few
// seconds at most: a writer stuck on a disk that does not answer is left to end by itself, and
// the file keeps its last committed transaction.

#include <QObject>
#include <QString>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "core/History.h"
#include "core/HistorySettings.h"

namespace tarvex {

namespace history {
struct StoreResult;
}

struct HistoryWriterFigures {
    std::size_t written = 0;    // transactions committed
    std::size_t stored = 0;     // handed-over batches those transactions held
    std::size_t coalesced = 0;  // batches joined on handing over, the queue being full
};

class HistoryQueue;
struct HistoryWriterThread;

class HistoryWriter : public QObject {
    Q_OBJECT

  public:
    static constexpr std::size_t kQueueLimit = 4;
    // How long stopping waits for the thread to write what is queued and end.
    static constexpr std::chrono::milliseconds kStopWait{5000};
    // The writer thread's niceness.
    static constexpr int kNice = 10;

    // `wallClockMs` drives retention; tests give their own.
    HistoryWriter(QString path, history::RetentionPolicy policy,
                  std::function<int64_t()> wallClockMs, QObject* parent = nullptr,
                  std::chrono::milliseconds stopWait = kStopWait);
    // Stops as Stop does.
    ~HistoryWriter() override;

    // Opens the file on the writer's thread; its answer comes as StatusChanged.
    void Start();
    // Where batches are handed over, from any thread. It may outlive the writer: what comes
    // after Stop is dropped.
    std::shared_ptr<history::HistorySink> Sink() const;
    void Submit(history::Batch batch);
    // New retention limits, from any thread: the running writer takes them at its next wake-up
    // (which this brings about) and applies them at once; open spans stay as they are.
    void SetPolicy(history::RetentionPolicy policy);
    // Writes what is queued and joins the thread, waiting at most the stop wait; a thread still
    // busy then is left behind, holding what it needs, and says nothing more. False when it was
    // left behind. Safe to call twice.
    bool Stop();
    // Blocks until every batch handed over so far is written (or failed): tests and the
    // benchmark only.
    void WaitIdle();

    HistoryWriterFigures Figures() const;

  signals:
    // From the writer's thread: how the file answered. Ok once after opening; a failure once,
    // after which batches are dropped until a new writer is started.
    void StatusChanged(int status, const QString& detail);

  private:
    const std::chrono::milliseconds stopWait_;
    std::shared_ptr<HistoryQueue> queue_;
    // What the thread uses; it outlives the writer when the thread is left behind.
    std::shared_ptr<HistoryWriterThread> shared_;
    std::thread thread_;
};

}  // namespace tarvex

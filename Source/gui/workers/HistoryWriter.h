#pragma once
// The history's writer: a thread of its own ("tarvex-history") that writes what it is handed
// as one transaction per wake-up (the batches waiting by then joined) and keeps the file within
// its limits. Handing a batch over never waits on the disk: the queue is short, and when it is
// full the newest batch is joined into the last one waiting.

#include <QObject>
#include <QString>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "core/HistoryRecorder.h"
#include "core/HistorySettings.h"

namespace tarvex {

struct HistoryWriterFigures {
    std::size_t written = 0;    // transactions committed
    std::size_t stored = 0;     // queued batches those transactions held
    std::size_t coalesced = 0;  // batches joined on handing over, the queue being full
};

class HistoryWriter : public QObject, public history::HistorySink {
    Q_OBJECT

  public:
    static constexpr std::size_t kQueueLimit = 4;

    // `wallClockMs` drives retention; tests give their own.
    HistoryWriter(QString path, history::RetentionPolicy policy,
                  std::function<int64_t()> wallClockMs, QObject* parent = nullptr);
    // Writes what is still queued, then joins the thread.
    ~HistoryWriter() override;

    // Opens the file on the writer's thread; its answer comes as StatusChanged.
    void Start();
    // Any thread; returns at once.
    void Submit(history::Batch batch) override;
    // Writes what is queued and joins the thread. Safe to call twice.
    void Stop();
    // Blocks until every batch handed over so far is written (or failed): tests and the
    // benchmark only.
    void WaitIdle();

    HistoryWriterFigures Figures() const;

  signals:
    // From the writer's thread: how the file answered. Ok once after opening; a failure once,
    // after which batches are dropped until the writer is started again.
    void StatusChanged(int status, const QString& detail);

  private:
    void Run();

    const QString path_;
    const history::RetentionPolicy policy_;
    std::function<int64_t()> clock_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<history::Batch> queue_;
    bool busy_ = false;
    bool stop_ = false;
    HistoryWriterFigures figures_;
    std::thread thread_;
};

}  // namespace tarvex

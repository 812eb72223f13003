#include "gui/workers/HistoryWriter.h"

#include <pthread.h>

#include <chrono>

#include "platform/history/HistoryKeeper.h"

namespace tarvex {

HistoryWriter::HistoryWriter(QString path, history::RetentionPolicy policy,
                             std::function<int64_t()> wallClockMs, QObject* parent)
    : QObject(parent), path_(std::move(path)), policy_(policy), clock_(std::move(wallClockMs)) {}

HistoryWriter::~HistoryWriter() { Stop(); }

void HistoryWriter::Start() {
    if (thread_.joinable()) return;
    {
        const std::lock_guard lock(mutex_);
        stop_ = false;
    }
    thread_ = std::thread([this] { Run(); });
}

void HistoryWriter::Submit(history::Batch batch) {
    {
        const std::lock_guard lock(mutex_);
        if (stop_) return;
        if (queue_.size() >= kQueueLimit) {
            history::Coalesce(queue_.back(), batch);
            ++figures_.coalesced;
        } else {
            queue_.push_back(std::move(batch));
        }
    }
    wake_.notify_one();
}

void HistoryWriter::Stop() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void HistoryWriter::WaitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return (queue_.empty() && !busy_) || !thread_.joinable(); });
}

HistoryWriterFigures HistoryWriter::Figures() const {
    const std::lock_guard lock(mutex_);
    return figures_;
}

void HistoryWriter::Run() {
    pthread_setname_np(pthread_self(), "tarvex-history");
    // The file belongs to this thread: Qt's SQL connections are used where they were made.
    history::HistoryKeeper keeper(path_, policy_, clock_);
    const history::StoreResult started = keeper.Start();
    emit StatusChanged(static_cast<int>(started.status), QString::fromStdString(started.detail));

    std::unique_lock lock(mutex_);
    for (;;) {
        // Retention wakes the writer now and then even when no batch comes.
        wake_.wait_for(lock, std::chrono::milliseconds(history::HistoryKeeper::kRetentionPeriodMs),
                       [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty() && stop_) break;
        if (!queue_.empty()) {
            // Everything waiting goes in one transaction; the joining is done here, not on
            // the thread that handed the batches over.
            std::deque<history::Batch> waiting;
            waiting.swap(queue_);
            busy_ = true;
            lock.unlock();
            const std::size_t handed = waiting.size();
            history::Batch batch = std::move(waiting.front());
            for (std::size_t i = 1; i < waiting.size(); ++i) history::Coalesce(batch, waiting[i]);
            waiting.clear();
            const bool wasFailed = keeper.Failed();
            const history::StoreResult result = keeper.Write(batch);
            if (!result && !wasFailed) {
                emit StatusChanged(static_cast<int>(result.status),
                                   QString::fromStdString(result.detail));
            }
            lock.lock();
            if (result) {
                ++figures_.written;
                figures_.stored += handed;
            }
            busy_ = false;
        }
        if (queue_.empty()) idle_.notify_all();
        // Retention runs between batches, one small step at a time.
        lock.unlock();
        const bool wasFailed = keeper.Failed();
        keeper.RetentionStep();
        if (keeper.Failed() && !wasFailed) {
            emit StatusChanged(static_cast<int>(keeper.LastResult().status),
                               QString::fromStdString(keeper.LastResult().detail));
        }
        lock.lock();
    }
    busy_ = false;
    idle_.notify_all();
}

}  // namespace tarvex

#include "gui/workers/HistoryWriter.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/history/HistoryKeeper.h"

namespace tarvex {

// The hand-over between the threads that read and the writer's thread.
class HistoryQueue : public history::HistorySink {
  public:
    void Submit(history::Batch batch) override {
        {
            const std::lock_guard lock(mutex_);
            if (closed_) return;
            if (waiting_.size() >= HistoryWriter::kQueueLimit) {
                history::Coalesce(waiting_.back(), batch);
                ++figures_.coalesced;
            } else {
                waiting_.push_back(std::move(batch));
            }
        }
        wake_.notify_one();
    }

    // New retention limits for the running writer; the last one given wins.
    void SetPolicy(history::RetentionPolicy policy) {
        {
            const std::lock_guard lock(mutex_);
            policy_ = policy;
        }
        wake_.notify_one();
    }

    // Writer: everything waiting, joined into one batch, and new limits if any came; waits at
    // most `wait` for either. False once closed with nothing left.
    bool Take(history::Batch& batch, std::size_t& handed,
              std::optional<history::RetentionPolicy>& policy, std::chrono::milliseconds wait) {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, wait,
                       [this] { return closed_ || !waiting_.empty() || policy_.has_value(); });
        policy = std::exchange(policy_, std::nullopt);
        handed = waiting_.size();
        if (handed == 0) return !closed_;
        std::deque<history::Batch> taken;
        taken.swap(waiting_);
        busy_ = true;
        lock.unlock();
        // The joining is done here, not on the thread that handed the batches over.
        batch = std::move(taken.front());
        for (std::size_t i = 1; i < taken.size(); ++i) history::Coalesce(batch, taken[i]);
        return true;
    }

    void Written(bool committed, std::size_t handed) {
        {
            const std::lock_guard lock(mutex_);
            busy_ = false;
            if (committed) {
                ++figures_.written;
                figures_.stored += handed;
            }
        }
        idle_.notify_all();
    }

    void Close() {
        {
            const std::lock_guard lock(mutex_);
            closed_ = true;
        }
        wake_.notify_all();
    }

    // The writer's thread has ended: nobody will take what waits.
    void Ended() {
        {
            const std::lock_guard lock(mutex_);
            ended_ = true;
            waiting_.clear();
        }
        idle_.notify_all();
    }

    void WaitIdle() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return ended_ || (waiting_.empty() && !busy_); });
    }

    HistoryWriterFigures Figures() const {
        const std::lock_guard lock(mutex_);
        return figures_;
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<history::Batch> waiting_;
    std::optional<history::RetentionPolicy> policy_;
    bool busy_ = false;
    bool closed_ = false;
    bool ended_ = false;
    HistoryWriterFigures figures_;
};

// The thread's own state: it needs nothing of the writer object but the signal, which it emits
// only while the writer is there to own it.
struct HistoryWriterThread {
    HistoryWriterThread(QString p, history::RetentionPolicy r, std::function<int64_t()> c,
                        std::shared_ptr<HistoryQueue> q)
        : path(std::move(p)), policy(r), clock(std::move(c)), queue(std::move(q)) {}

    const QString path;
    const history::RetentionPolicy policy;
    std::function<int64_t()> clock;
    std::shared_ptr<HistoryQueue> queue;

    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    HistoryWriter* owner = nullptr;  // cleared when the thread is left behind

    void Report(const history::StoreResult& result) {
        const std::lock_guard lock(mutex);
        // Queued to the owner's thread: emitting under the lock keeps the owner alive meanwhile.
        if (owner) {
            emit owner->StatusChanged(static_cast<int>(result.status),
                                      QString::fromStdString(result.detail));
        }
    }

    void Run();
};

void HistoryWriterThread::Run() {
    // Writing can wait a little, the window cannot: with a smaller share of the CPU this thread
    // gives a core up to the UI thread as soon as that wakes (on two busy cores the two otherwise
    // compete at every refresh). Before the name, so whoever sees the name sees the priority.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), HistoryWriter::kNice);
    pthread_setname_np(pthread_self(), "tarvex-history");
    {
        // The file belongs to this thread: Qt's SQL connections are used where they were made.
        history::HistoryKeeper keeper(path, policy, clock);
        Report(keeper.Start());
        // Retention wakes the writer now and then even when no batch comes.
        const std::chrono::milliseconds period(history::HistoryKeeper::kRetentionPeriodMs);
        history::Batch batch;
        std::size_t handed = 0;
        std::optional<history::RetentionPolicy> limits;
        while (queue->Take(batch, handed, limits, period)) {
            if (limits) keeper.SetPolicy(*limits);
            if (handed > 0) {
                const bool wasFailed = keeper.Failed();
                const history::StoreResult result = keeper.Write(batch);
                if (!result && !wasFailed) Report(result);
                queue->Written(static_cast<bool>(result), handed);
                batch.clear();
            }
            // Retention runs between batches, one small step at a time.
            const bool wasFailed = keeper.Failed();
            keeper.RetentionStep();
            if (keeper.Failed() && !wasFailed) Report(keeper.LastResult());
        }
    }
    {
        const std::lock_guard lock(mutex);
        done = true;
    }
    ended.notify_all();
}

HistoryWriter::HistoryWriter(QString path, history::RetentionPolicy policy,
                             std::function<int64_t()> wallClockMs, QObject* parent,
                             std::chrono::milliseconds stopWait)
    : QObject(parent),
      stopWait_(stopWait),
      queue_(std::make_shared<HistoryQueue>()),
      shared_(std::make_shared<HistoryWriterThread>(std::move(path), policy, std::move(wallClockMs),
                                                    queue_)) {
    shared_->owner = this;
}

HistoryWriter::~HistoryWriter() { Stop(); }

void HistoryWriter::Start() {
    if (thread_.joinable()) return;
    thread_ = std::thread([shared = shared_] { shared->Run(); });
}

std::shared_ptr<history::HistorySink> HistoryWriter::Sink() const { return queue_; }

void HistoryWriter::Submit(history::Batch batch) { queue_->Submit(std::move(batch)); }

void HistoryWriter::SetPolicy(history::RetentionPolicy policy) { queue_->SetPolicy(policy); }

bool HistoryWriter::Stop() {
    queue_->Close();
    bool ended = true;
    if (thread_.joinable()) {
        HistoryWriterThread& s = *shared_;
        std::unique_lock lock(s.mutex);
        ended = s.ended.wait_for(lock, stopWait_, [&s] { return s.done; });
        if (!ended) s.owner = nullptr;
        lock.unlock();
        // A thread that does not come back keeps its state and ends when its disk answers;
        // SQLite's journal keeps the file whole whatever it was doing.
        if (ended) {
            thread_.join();
        } else {
            thread_.detach();
        }
    }
    queue_->Ended();
    return ended;
}

void HistoryWriter::WaitIdle() { queue_->WaitIdle(); }

HistoryWriterFigures HistoryWriter::Figures() const { return queue_->Figures(); }

}  // namespace tarvex

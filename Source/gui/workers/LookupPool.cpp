#include "gui/workers/LookupPool.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

namespace tarvex {

namespace {

// The user may ask again for an address under way; a few answers per lookup are enough.
constexpr std::size_t kHandlesPerLookup = 8;

struct Job {
    uint32_t address = 0;
    std::vector<LookupHandle> handles;
};

}  // namespace

// Everything the threads touch. They hold it by shared pointer, so a thread left inside the
// resolver at exit finds it still alive, sees `stopping` and ends without a word.
struct LookupPool::Shared {
    ReverseLookupFunction resolve;
    LookupPoolLimits limits;

    std::mutex mutex;
    std::condition_variable work;
    std::condition_variable ended;
    bool stopping = false;
    std::deque<std::shared_ptr<Job>> queue;
    // Addresses waiting or inside the resolver, each once.
    std::unordered_map<uint32_t, std::shared_ptr<Job>> known;
    std::vector<std::thread> threads;
    int running = 0;  // threads started and not ended
    int idle = 0;     // threads waiting for work
    std::size_t peakQueued = 0;
    LookupHandle lastHandle = 0;
    // Emits the answer on the pool object; cleared when the pool stops.
    LookupPool* pool = nullptr;

    LookupHandle NextHandle() {
        if (++lastHandle == 0) ++lastHandle;
        return lastHandle;
    }
};

LookupPool::LookupPool(ReverseLookupFunction resolve, LookupPoolLimits limits, QObject* parent)
    : QObject(parent), shared_(std::make_shared<Shared>()) {
    shared_->resolve = std::move(resolve);
    shared_->limits = limits;
    shared_->limits.threads = std::max(1, limits.threads);
    shared_->pool = this;
}

LookupPool::~LookupPool() { Stop(); }

LookupHandle LookupPool::StartAsync(uint32_t address, bool announced) {
    Shared& s = *shared_;
    const std::lock_guard lock(s.mutex);
    if (s.stopping) return 0;
    // The common case of a rebuild with many unknown addresses, decided before any search.
    if (!announced && s.queue.size() >= s.limits.queue) return 0;

    if (const auto it = s.known.find(address); it != s.known.end()) {
        // Asked already: a background request adds nothing, the user's joins it.
        Job& job = *it->second;
        if (!announced || job.handles.size() >= kHandlesPerLookup) return 0;
        const LookupHandle handle = s.NextHandle();
        job.handles.push_back(handle);
        const auto queued = std::find(s.queue.begin(), s.queue.end(), it->second);
        if (queued != s.queue.end()) std::rotate(s.queue.begin(), queued, queued + 1);
        return handle;
    }

    const std::size_t bound = s.limits.queue + (announced ? s.limits.announcedReserve : 0);
    if (s.queue.size() >= bound) return 0;

    auto job = std::make_shared<Job>();
    job->address = address;
    const LookupHandle handle = s.NextHandle();
    job->handles.push_back(handle);
    s.known.emplace(address, job);
    if (announced) {
        s.queue.push_front(std::move(job));
    } else {
        s.queue.push_back(std::move(job));
    }
    s.peakQueued = std::max(s.peakQueued, s.queue.size());

    // Threads start as work comes, never more than the pool's size.
    if (s.idle == 0 && s.running < s.limits.threads) {
        ++s.running;
        try {
            s.threads.emplace_back([shared = shared_] {
                pthread_setname_np(pthread_self(), "tarvex-lookup");
                Work(shared);
            });
        } catch (const std::system_error&) {
            // No thread to be had: the threads there are do the work, and without any the
            // lookup is not started.
            --s.running;
            if (s.running == 0) {
                s.queue.erase(std::find(s.queue.begin(), s.queue.end(), s.known[address]));
                s.known.erase(address);
                return 0;
            }
        }
    }
    s.work.notify_one();
    return handle;
}

void LookupPool::Work(const std::shared_ptr<Shared>& shared) {
    Shared& s = *shared;
    std::unique_lock lock(s.mutex);
    while (true) {
        ++s.idle;
        s.work.wait(lock, [&s] { return s.stopping || !s.queue.empty(); });
        --s.idle;
        if (s.stopping) break;
        const std::shared_ptr<Job> job = s.queue.front();
        s.queue.pop_front();

        lock.unlock();
        const ReverseLookupAnswer answer = s.resolve(job->address);
        lock.lock();
        if (s.stopping) break;

        s.known.erase(job->address);
        const QByteArray name = QByteArray::fromStdString(answer.name);
        // Under the lock: the pool cannot go away while its signal is emitted.
        for (const LookupHandle handle : job->handles) {
            emit s.pool->LookupDone(handle, answer.error, name, job->address);
        }
    }
    --s.running;
    s.ended.notify_all();
}

void LookupPool::Stop() {
    Shared& s = *shared_;
    std::unique_lock lock(s.mutex);
    if (s.stopping && s.threads.empty()) return;
    s.stopping = true;
    s.queue.clear();
    s.known.clear();
    s.work.notify_all();
    const bool allEnded =
        s.ended.wait_for(lock, s.limits.exitWait, [&s] { return s.running == 0; });
    std::vector<std::thread> threads = std::move(s.threads);
    s.threads.clear();
    lock.unlock();
    for (std::thread& thread : threads) {
        // A thread still inside the resolver keeps `Shared` alive and ends by itself.
        if (allEnded) {
            thread.join();
        } else {
            thread.detach();
        }
    }
}

LookupPoolFigures LookupPool::Figures() const {
    Shared& s = *shared_;
    const std::lock_guard lock(s.mutex);
    LookupPoolFigures figures;
    figures.threads = s.running;
    figures.queued = s.queue.size();
    figures.peakQueued = s.peakQueued;
    figures.inFlight = s.known.size() - s.queue.size();
    return figures;
}

}  // namespace tarvex

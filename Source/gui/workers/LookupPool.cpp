#include "gui/workers/LookupPool.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace tarvex {

namespace {

// The user may ask again for an address under way; a few answers per lookup are enough.
constexpr std::size_t kHandlesPerLookup = 8;

}  // namespace

// One address to look up, of either family, and the handles its answer goes to.
struct LookupPool::Job {
    bool ipv6 = false;
    uint32_t address = 0;  // IPv4
    Ipv6Address address6{};
    std::vector<LookupHandle> handles;

    // Where the pool files the job: an address is waited for once.
    std::pair<bool, Ipv6Address> Key() const {
        if (ipv6) return {true, address6};
        Ipv6Address bytes{};
        std::memcpy(bytes.data(), &address, sizeof address);
        return {false, bytes};
    }
};

// Everything the threads touch. They hold it by shared pointer, so a thread left inside the
// resolver at exit finds it still alive, sees `stopping` and ends without a word.
struct LookupPool::Shared {
    ReverseLookupFunction resolve;
    ReverseLookup6Function resolve6;
    LookupPoolLimits limits;

    std::mutex mutex;
    std::condition_variable work;
    std::condition_variable ended;
    bool stopping = false;
    std::deque<std::shared_ptr<Job>> queue;
    // Addresses waiting or inside the resolver, each once.
    std::map<std::pair<bool, Ipv6Address>, std::shared_ptr<Job>> known;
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
    : LookupPool(std::move(resolve), nullptr, limits, parent) {}

LookupPool::LookupPool(ReverseLookupFunction resolve, ReverseLookup6Function resolve6,
                       LookupPoolLimits limits, QObject* parent)
    : QObject(parent), shared_(std::make_shared<Shared>()) {
    shared_->resolve = std::move(resolve);
    shared_->resolve6 = std::move(resolve6);
    shared_->limits = limits;
    shared_->limits.threads = std::max(1, limits.threads);
    shared_->pool = this;
}

LookupPool::~LookupPool() { Stop(); }

LookupHandle LookupPool::StartAsync(uint32_t address, bool announced) {
    Job asked;
    asked.address = address;
    return Start(asked, announced);
}

LookupHandle LookupPool::StartAsync6(const Ipv6Address& address, bool announced) {
    if (!shared_->resolve6) return 0;
    Job asked;
    asked.ipv6 = true;
    asked.address6 = address;
    return Start(asked, announced);
}

LookupHandle LookupPool::Start(const Job& asked, bool announced) {
    Shared& s = *shared_;
    const auto key = asked.Key();
    const std::lock_guard lock(s.mutex);
    if (s.stopping) return 0;
    // The common case of a rebuild with many unknown addresses, decided before any search.
    if (!announced && s.queue.size() >= s.limits.queue) return 0;

    if (const auto it = s.known.find(key); it != s.known.end()) {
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

    auto job = std::make_shared<Job>(asked);
    const LookupHandle handle = s.NextHandle();
    job->handles.push_back(handle);
    s.known.emplace(key, job);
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
                s.queue.erase(std::find(s.queue.begin(), s.queue.end(), s.known[key]));
                s.known.erase(key);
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
        const ReverseLookupAnswer answer =
            job->ipv6 ? s.resolve6(job->address6) : s.resolve(job->address);
        lock.lock();
        if (s.stopping) break;

        s.known.erase(job->Key());
        const QByteArray name = QByteArray::fromStdString(answer.name);
        const QByteArray address6(reinterpret_cast<const char*>(job->address6.data()),
                                  static_cast<qsizetype>(job->address6.size()));
        // Under the lock: the pool cannot go away while its signal is emitted.
        for (const LookupHandle handle : job->handles) {
            if (job->ipv6) {
                emit s.pool->Lookup6Done(handle, answer.error, name, address6);
            } else {
                emit s.pool->LookupDone(handle, answer.error, name, job->address);
            }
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

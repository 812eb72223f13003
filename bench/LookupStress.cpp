/*
 * Measures reverse lookups under a load of many distinct-address connections. It first waits for
 * lookup threads of earlier runs to end. It then wires a monitor, a lookup pool and a lookup
 * engine to a platform whose resolver is watched, rebuilds the connection list the asked number of
 * times, and collects thread counts, queue sizes, memory and rebuild times. The watch shares its
 * state with every copy of the resolver function through a shared pointer, and answers reach the
 * engine only when events are processed between rebuilds.
 */
#include "LookupStress.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_set>

#include "BenchView.h"
#include "ProcessInfo.h"
#include "SocketPool.h"
#include "core/ConnectionMonitor.h"
#include "core/HostCache.h"
#include "core/LookupEngine.h"
#include "core/Settings.h"
#include "gui/workers/LookupPool.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/ReverseLookup.h"

namespace tarvex::bench {

namespace {

constexpr const char* kLookupThread = "tarvex-lookup";
constexpr auto kEarlierThreadsLimit = std::chrono::seconds(30);

// Notes when the same address is being resolved twice at the same time.
struct ResolverWatch {
    std::mutex mutex;
    std::unordered_multiset<uint32_t> resolving;
    int sameAddressAtOnce = 0;

    ReverseLookupAnswer Resolve(uint32_t address) {
        {
            const std::lock_guard lock(mutex);
            // A count above zero means another thread is resolving this same address at this
            // moment; a later lookup of it after the first has returned counts nothing.
            if (resolving.count(address) > 0) ++sameAddressAtOnce;
            resolving.insert(address);
        }
        ReverseLookupAnswer answer = ResolveAddress(address);
        const std::lock_guard lock(mutex);
        // Erasing through find removes only this call's one entry; erasing by key would also drop
        // the entries of other calls still resolving the same address.
        resolving.erase(resolving.find(address));
        return answer;
    }
};

class WatchedPlatform : public LinuxPlatform {
  public:
    ReverseLookupFunction ReverseLookup() override {
        // The lambda holds its own share of the watch, so it stays valid however long the pool
        // keeps the function.
        return [watch = watch_](uint32_t address) { return watch->Resolve(address); };
    }
    int SameAddressAtOnce() const {
        const std::lock_guard lock(watch_->mutex);
        return watch_->sameAddressAtOnce;
    }

  private:
    std::shared_ptr<ResolverWatch> watch_ = std::make_shared<ResolverWatch>();
};

}  // namespace

LookupStressFigures RunLookupStress(const LookupStressOptions& options) {
    // Lookup threads left behind by earlier pools end by themselves; they are not this run's.
    const auto deadline = std::chrono::steady_clock::now() + kEarlierThreadsLimit;
    // Checks every 20 ms for at most 30 seconds; lookup threads still left after that end the run
    // with an error.
    while (ThreadsNamed(kLookupThread) > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (ThreadsNamed(kLookupThread) > 0) {
        throw std::runtime_error("lookup threads of earlier runs did not end");
    }

    SocketPoolOptions sockets;
    sockets.sockets = 2 * options.connections + 1;
    sockets.perChild = sockets.sockets + 1;  // one child: well under its open-file limit
    sockets.udpPercent = 0;
    sockets.distinctAddresses = true;
    const SocketPool pool(sockets);

    WatchedPlatform platform;
    SettingsRecord settings{};
    DefaultSettings(settings);
    HostCache cache;
    BenchView view;
    ConnectionMonitor monitor(platform, view, settings, cache);
    const LookupPoolLimits limits;
    // The pool resolves through the watched function, so every lookup it makes is counted for
    // overlaps.
    LookupPool workers(platform.ReverseLookup(), limits);
    LookupEngine lookups(view, settings, cache, workers);
    monitor.SetLookups(&lookups);
    QObject::connect(
        &workers, &LookupPool::LookupDone, &workers,
        [&lookups](quint32 handle, int error, const QByteArray& name, quint32 address) {
            lookups.OnLookupDone(handle, error, name.toStdString(), address);
        },
        Qt::QueuedConnection);

    LookupStressFigures figures;
    figures.poolThreads = limits.threads;
    figures.queueBound = limits.queue + limits.announcedReserve;
    for (int i = 0; i < options.rebuilds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        monitor.RebuildConnectionList();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        figures.slowestRebuildMs = std::max(figures.slowestRebuildMs, took.count());
        // Answers that came in meanwhile are applied between two rebuilds, as ticks would.
        QCoreApplication::processEvents();
        ++figures.rebuilds;
        // Sampled only after each rebuild, so a peak between two samples goes unseen.
        figures.mostThreads = std::max(figures.mostThreads, ThreadsNamed(kLookupThread));
        const long rss = ResidentKbInUse();
        if (i == 0) figures.rssFirstKb = rss;
        figures.rssPeakKb = std::max(figures.rssPeakKb, rss);
        figures.rssLastKb = rss;
    }
    // Read before Stop, so the in-flight count is what the rebuilds left behind.
    const LookupPoolFigures end = workers.Figures();
    figures.rows = view.Model().rowCount();
    figures.peakQueued = end.peakQueued;
    figures.inFlightAtEnd = end.inFlight;
    figures.sameAddressAtOnce = platform.SameAddressAtOnce();
    workers.Stop();
    return figures;
}

}  // namespace tarvex::bench

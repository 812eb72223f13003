#include "SizeRun.h"

#include <sys/wait.h>
#include <time.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "BenchView.h"
#include "Churner.h"
#include "ProcessInfo.h"
#include "ProgramRun.h"
#include "SocketPool.h"
#include "SpawnCommand.h"
#include "core/Agent.h"
#include "core/ConnectionMonitor.h"
#include "core/HostCache.h"
#include "core/LookupEngine.h"
#include "core/Settings.h"
#include "gui/workers/LookupPool.h"
#include "platform/linux/LinuxPlatform.h"

namespace tarvex::bench {

namespace {

constexpr int kTickAttempts = 5;
// Enough ticks for the process map's search through every holder's descriptors.
constexpr int kExtendedWarmUpTicks = 40;

using Clock = std::chrono::steady_clock;

// An operation returns the CPU seconds its child processes spent, 0 when it runs in-process.
using Operation = std::function<double()>;

struct Timing {
    double wallSeconds = 0;
    double cpuSeconds = 0;  // this thread's user and system time plus the children's
};

double ThreadCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

Timing TimeOf(const Operation& operation) {
    const double cpuStart = ThreadCpuSeconds();
    const auto start = Clock::now();
    const double childCpu = operation();
    const auto end = Clock::now();
    return {std::chrono::duration<double>(end - start).count(),
            ThreadCpuSeconds() - cpuStart + childCpu};
}

void Record(benchmark::State& state, const Timing& timing) {
    state.SetIterationTime(timing.wallSeconds);
    state.counters[kCpuCounter] = timing.cpuSeconds * 1e6;
}

// The program's defaults with UDP shown, so both tables take part in every step.
SettingsRecord BenchSettings() {
    SettingsRecord settings{};
    DefaultSettings(settings);
    settings.showUdp = 1;
    return settings;
}

LinuxPlatformOptions ProcOnly() {
    LinuxPlatformOptions options;
    options.useNetlink = false;
    return options;
}

// A resolver that takes its time and finds nothing: lookups stay queued while the list is
// timed, and no name server is asked.
ReverseLookupAnswer SlowNoName(uint32_t address) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    return {lookup_error::kHostNotFound, {}, address};
}

// The program's parts as the main window wires them, with the light view in its place.
struct Monitored {
    Monitored()
        : settings(BenchSettings()),
          monitor(netlink, view, settings, cache),
          workers(&SlowNoName),
          lookups(view, settings, cache, workers) {
        monitor.SetLookups(&lookups);
    }

    LinuxPlatform netlink;
    SettingsRecord settings;
    HostCache cache;
    BenchView view;
    ConnectionMonitor monitor;
    LookupPool workers;
    LookupEngine lookups;
};

std::string NameAt(Measure measure, int sockets) {
    return std::string(kMeasureNames[measure]) + "/" + std::to_string(sockets);
}

// Resident memory with nothing listed against the same process listing every socket. A
// fresh monitor, so no capacity kept from earlier rebuilds hides in the empty figure; the
// platform reads once before, so its reusable read buffer is in both figures.
void MeasureMemory(SizeResult& result) {
    Monitored parts;
    parts.netlink.ReadTcpTable();
    parts.netlink.ReadUdpTable();
    result.rssEmptyKb = ResidentKbInUse();
    parts.monitor.RebuildConnectionList();
    result.rssListedKb = ResidentKbInUse();
    result.memoryRows = parts.view.Model().rowCount();
}

class Measurements {
  public:
    Measurements(int sockets, int repetitions) : sockets_(sockets), repetitions_(repetitions) {
        parts_.monitor.RefreshTick();  // lists the sockets and settles the probe value
        // The extended view as the window shows it, process column included. Its first ticks
        // look through the processes for the sockets' holders, a bounded part each; the timed
        // ticks are the steady state after that.
        // Its counters are read for the rows on screen; sorted by one of them, for every row.
        ExtendedListState sorted;
        sorted.sortColumn = column::Sent;
        for (auto [parts, state] :
             {std::pair{&extended_, ExtendedListState{}}, std::pair{&extendedAll_, sorted}}) {
            Monitored& m = *parts;
            m.monitor.SetExtended(true, ExtendedReadOf(state));
            m.view.Model().SetExtendedColumns(true, [&m] { return m.monitor.NowMs(); });
            for (int i = 0; i < kExtendedWarmUpTicks; ++i) m.monitor.RefreshTick();
        }
    }

    void RegisterAll() {
        Register(kNetlinkDump, [this] { return ReadBoth(parts_.netlink); });
        Register(kProcRead, [this] { return ReadBoth(proc_); });
        Register(kTick, [this](benchmark::State& state) { TimeQuietTick(state, parts_); });
        Register(kTickExtended,
                 [this](benchmark::State& state) { TimeQuietTick(state, extended_); });
        Register(kTickExtendedAll,
                 [this](benchmark::State& state) { TimeQuietTick(state, extendedAll_); });
        Register(kCountersListed, [this] {
            extended_.monitor.ReadCounters(ConnectionMonitor::CounterRows::Listed);
            return 0.0;
        });
        Register(kRebuild, [this] {
            parts_.monitor.RebuildConnectionList();
            return 0.0;
        });
        Register(kSsTan, [] {
            const ChildOutcome ss = RunDiscardingOutput({"ss", "-tan"});
            if (ss.status != 0) throw std::runtime_error("ss -tan failed");
            return ss.cpuSeconds;
        });
        Register(kCount, [this] {
            parts_.monitor.CountConnections();
            return 0.0;
        });
        Register(kShowRows, [this] {
            parts_.view.Model().ShowRows(parts_.monitor.Rows());
            return 0.0;
        });
        // Each call is a full refresh of the agent; the report keeps the last rows, as the
        // running agent does, so the change line is measured against an equal list.
        Register(kAgentRefresh, [this] { return AgentRefresh(plainAgent_, {}); });
        Register(kAgentRefreshProcess, [this] {
            return AgentRefresh(processAgent_, {1000, true, true, ""});
        });
        Register(kStableRead, [this] {
            const ReadResult read = ReadConnections(parts_.netlink, StableRequest());
            if (read.failure) throw std::runtime_error("a table could not be read");
            benchmark::DoNotOptimize(read.count);
            return 0.0;
        });
    }

    int Rows() { return parts_.view.Model().rowCount(); }
    int TickRetries() const { return tickRetries_; }

  private:
    // What the reader is asked at a tick that finds the table as it was.
    ReadRequest StableRequest() const {
        ReadRequest request;
        request.kind = ReadRequest::Kind::Tick;
        request.lastProbe = parts_.monitor.LastTcpTableSize();
        request.rowsMayBeDue = true;
        request.settings = parts_.settings;
        return request;
    }

    double AgentRefresh(AgentReport& report, const AgentOptions& options) {
        ReadResult read = ReadConnections(parts_.netlink, AgentReadRequest(options));
        if (read.failure) throw std::runtime_error("a table could not be read");
        const std::string line = report.Next(AgentRows(read, options), 0);
        benchmark::DoNotOptimize(line.data());
        return 0.0;
    }

    static double ReadBoth(Platform& platform) {
        const TcpTable tcp = platform.ReadTcpTable();
        const UdpTable udp = platform.ReadUdpTable();
        if (tcp.status == TableStatus::Failed || udp.status == TableStatus::Failed) {
            throw std::runtime_error("a table could not be read");
        }
        benchmark::DoNotOptimize(tcp.entries.data());
        benchmark::DoNotOptimize(udp.entries.data());
        return 0.0;
    }

    // Each timed call is one repetition; a warm-up call comes first.
    void Register(Measure measure, Operation operation) {
        Register(measure, [operation](benchmark::State& state) {
            for (auto _ : state) {
                try {
                    Record(state, TimeOf(operation));
                } catch (const std::exception& e) {
                    state.SkipWithError(e.what());
                    break;
                }
            }
        });
        operation();
    }

    void Register(Measure measure, std::function<void(benchmark::State&)> body) {
        benchmark::RegisterBenchmark(NameAt(measure, sockets_).c_str(), body)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(repetitions_)
            ->DisplayAggregatesOnly(true)
            ->Unit(benchmark::kMicrosecond);
    }

    // The tick before the timed one takes up any change of the tables; a timed tick that
    // still rebuilt (a socket came or went in between) is taken again.
    void TimeQuietTick(benchmark::State& state, Monitored& parts) {
        for (auto _ : state) {
            Timing timing;
            for (int attempt = 0; attempt < kTickAttempts; ++attempt) {
                parts.monitor.RefreshTick();
                const int shown = parts.view.RowsShown();
                timing = TimeOf([&parts] {
                    parts.monitor.RefreshTick();
                    return 0.0;
                });
                if (parts.view.RowsShown() == shown) break;
                ++tickRetries_;
            }
            Record(state, timing);
        }
    }

    AgentReport plainAgent_;
    AgentReport processAgent_;
    int sockets_;
    int repetitions_;
    Monitored parts_;
    Monitored extended_;
    Monitored extendedAll_;
    LinuxPlatform proc_{ProcOnly()};
    int tickRetries_ = 0;
};

LagResult MeasureLag(const SizeRunOptions& options) {
    // Start-up (the window and its first read) is not what this measures.
    constexpr std::chrono::seconds kSettle{3};
    const ProgramLag lag =
        RunProgram(options.program, std::chrono::seconds(options.lagSeconds) + kSettle, kSettle);
    LagResult result;
    result.worstUs = lag.worstUs;
    result.worstBusyUs = lag.worstBusyUs;
    result.waitInWorstUs = lag.waitInWorstUs;
    result.bareTimerWorstUs = lag.bareTimerWorstUs;
    result.cpuSeconds = lag.cpuSeconds;
    result.seconds = options.lagSeconds;
    result.exitedCleanly = WIFEXITED(lag.exitStatus) && WEXITSTATUS(lag.exitStatus) == 0;
    return result;
}

}  // namespace

// The same size again with every connection between addresses of its own: no remote name
// is cached, so every row asks for a lookup (the pool's queue refuses most of them).
void MeasureUncached(const SizeRunOptions& options, MedianCollector& collector,
                     SizeResult& result) {
    SocketPoolOptions poolOptions;
    poolOptions.sockets = options.sockets;
    poolOptions.distinctAddresses = true;
    const SocketPool pool(poolOptions);

    Monitored parts;
    parts.monitor.RebuildConnectionList();
    const auto run = [&](Measure measure, Operation operation) {
        operation();
        benchmark::RegisterBenchmark(NameAt(measure, options.sockets).c_str(),
                                     [operation](benchmark::State& state) {
                                         for (auto _ : state) Record(state, TimeOf(operation));
                                     })
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(options.repetitions)
            ->DisplayAggregatesOnly(true)
            ->Unit(benchmark::kMicrosecond);
    };
    run(kDumpDistinct, [&parts] {
        const TcpTable tcp = parts.netlink.ReadTcpTable();
        const UdpTable udp = parts.netlink.ReadUdpTable();
        benchmark::DoNotOptimize(tcp.entries.data());
        benchmark::DoNotOptimize(udp.entries.data());
        return 0.0;
    });
    run(kRebuildUncached, [&parts] {
        parts.monitor.RebuildConnectionList();
        return 0.0;
    });
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::ClearRegisteredBenchmarks();
    result.uncachedRows = parts.view.Model().rowCount();
}

SizeResult RunAtSize(const SizeRunOptions& options, MedianCollector& collector) {
    SizeResult result;
    result.repetitions = options.repetitions;
    {
        SocketPoolOptions poolOptions;
        poolOptions.sockets = options.sockets;
        const SocketPool pool(poolOptions);
        result.tcpSockets = pool.TcpSockets();
        result.udpSockets = pool.UdpSockets();
        MeasureMemory(result);

        Measurements measurements(options.sockets, options.repetitions);
        measurements.RegisterAll();
        benchmark::RunSpecifiedBenchmarks(&collector);
        benchmark::ClearRegisteredBenchmarks();
        result.rows = measurements.Rows();
        result.tickRetries = measurements.TickRetries();

        // The real program on the same sockets, left alone and then under churn.
        if (options.lagSeconds > 0 && !options.program.empty()) {
            result.lagStable = MeasureLag(options);
            const Churner churner;
            result.lagChurn = MeasureLag(options);
        }
    }
    // Those sockets are gone before the ones between distinct addresses come.
    MeasureUncached(options, collector, result);

    for (int m = 0; m < kMeasureCount; ++m) {
        const std::string name = NameAt(static_cast<Measure>(m), options.sockets);
        result.medianUs[m] = collector.MedianUs(name);
        result.medianCpuUs[m] = collector.MedianCpuUs(name);
    }
    return result;
}

}  // namespace tarvex::bench

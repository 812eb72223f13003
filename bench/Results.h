#pragma once
// What one run at one size found.

#include <array>
#include <string_view>

namespace tarvex::bench {

enum Measure : int {
    kNetlinkDump,  // ReadTcpTable + ReadUdpTable over sock_diag
    kProcRead,     // the same from /proc/net
    kTick,         // RefreshTick that does not rebuild
    kRebuild,      // RebuildConnectionList into the list model
    kSsTan,        // `ss -tan` as a child process
    kCount,        // CountConnections outside a tick (part of a rebuild)
    kShowRows,     // ConnectionModel::ShowRows alone (part of a rebuild)
    kStableRead,   // the reader's work for a refresh that does not rebuild: probe and counts
    // With every connection between addresses of its own, none of them cached:
    kDumpDistinct,     // the netlink dump of those tables
    kRebuildUncached,  // RebuildConnectionList asking a lookup for every remote address
    kTickExtended,     // the tick with the extended view on, its process column shown
    kTickExtendedAll,  // the same sorted by a counter column: every TCP socket's counters
    kCountersListed,   // every listed row's counters asked one by one (export, sort switch)
    // The headless agent's refresh: read, rows, the change against the last one, its line.
    kAgentRefresh,         // plain
    kAgentRefreshProcess,  // with --ipv6 --process
    kMeasureCount,
};

inline constexpr std::array<std::string_view, kMeasureCount> kMeasureNames = {
    "netlink_dump",
    "proc_read",
    "tick",
    "rebuild",
    "ss_tan",
    "count",
    "show_rows",
    "stable_read",
    "netlink_dump_distinct",
    "rebuild_uncached",
    "tick_extended",
    "tick_extended_all",
    "counters_listed",
    "agent_refresh",
    "agent_refresh_process",
};

// The real program's UI thread over one run: its worst lateness and what it cost.
struct LagResult {
    long worstUs = -1;           // negative: not measured
    long worstBusyUs = -1;       // the longest stretch the UI thread spent on its own CPU time
    long waitInWorstUs = -1;     // of the worst delay, the time the UI thread waited for a CPU
    long bareTimerWorstUs = -1;  // a bare timer beside the program: what the machine alone does
    double cpuSeconds = 0;
    int seconds = 0;
    bool exitedCleanly = false;
};

struct SizeResult {
    int tcpSockets = 0;  // held by the children
    int udpSockets = 0;
    int rows = 0;  // rows the list model shows
    int repetitions = 0;
    std::array<double, kMeasureCount> medianUs{};     // wall time; negative: not measured
    std::array<double, kMeasureCount> medianCpuUs{};  // CPU time, a spawned child's included
    int tickRetries = 0;  // timed ticks that rebuilt after all and were taken again
    long rssEmptyKb = -1;
    long rssListedKb = -1;
    int memoryRows = 0;    // rows listed while rssListedKb was taken
    int uncachedRows = 0;  // rows of the rebuild with no name cached
    LagResult lagStable;
    LagResult lagChurn;

    int Sockets() const { return tcpSockets + udpSockets; }
};

}  // namespace tarvex::bench

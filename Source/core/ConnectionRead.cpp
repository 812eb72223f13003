// One read of the tables: the probe, the counts and, when due, the rows.
#include "core/ConnectionRead.h"

#include "core/Limits.h"
#include "core/TableOrder.h"

namespace tarvex {
namespace {

using Clock = std::chrono::steady_clock;

// The step a failed read is reported as: the operation it stood for in the cycle.
struct Steps {
    ReadFailure probeTcp{"CC->GetTcpTable()", fatal_line::kProbeTcp};
    ReadFailure countUdp{"CC->GetUdpTable()", fatal_line::kCountUdp};
    ReadFailure rebuildUdp{"GetUdpTable()", fatal_line::kRebuildUdp};
    ReadFailure rebuildTcp{"GetTcpTable()", fatal_line::kRebuildTcp};
};

template <class Table>
bool Failed(const Table& table, ReadFailure step, ReadResult& result) {
    if (table.status != TableStatus::Failed) return false;
    step.error = table.error;
    result.failure = step;
    return true;
}

void BuildRows(const ReadRequest& request, UdpTable& udp, TcpTable& tcp, ReadResult& result) {
    // Sorting is for the list only: the probe and the counts do not need it.
    SortTable(udp.entries);
    SortTable(tcp.entries);
    ConnectionList rows;
    rows.reserve(udp.entries.size() + tcp.entries.size() +
                 (result.extended ? result.details.size() : 0));
    for (const UdpEntry& entry : udp.entries) {
        AddUdpRow(request.settings, request.cache, entry, rows);
    }
    if (result.extended)
        AddIpv6Rows(request.settings, request.cache, result.details, false, rows, result.unnamed6);
    for (const TcpEntry& entry : tcp.entries) {
        AddTcpRow(request.settings, request.cache, entry, rows, result.unnamed);
    }
    if (result.extended)
        AddIpv6Rows(request.settings, request.cache, result.details, true, rows, result.unnamed6);
    // The list may be far shorter than the tables when a filter is on.
    if (rows.capacity() > 2 * rows.size()) rows.shrink_to_fit();
    result.rows = std::move(rows);
}

// The history's own dump without the extended view: the sockets' identities, nothing costly.
const SnapshotOptions kIdentitiesOnly{false, false, {}};

// The extended read: both tables from one dump, and the details of every socket.
void ReadSnapshot(Platform& platform, const ReadRequest& request, UdpTable& udp, TcpTable& tcp,
                  ReadResult& result) {
    SocketSnapshot snapshot = platform.ReadSocketSnapshot(request.snapshotOptions);
    tcp = std::move(snapshot.tcp);
    udp = std::move(snapshot.udp);
    result.extended = true;
    result.details = std::move(snapshot.details);
    result.processNames = std::move(snapshot.processNames);
}

// IPv6 TCP sockets coming and going change the extended list too, so the probe counts them.
uint32_t ProbeOf(const TcpTable& tcp, const ReadResult& result) {
    uint32_t probe = tcp.SizeValue();
    if (!result.extended) return probe;
    for (const SocketDetail& d : result.details) {
        if (d.tcp && d.family == RowEnds::kIpv6) probe += static_cast<uint32_t>(sizeof(TcpEntry));
    }
    return probe;
}

// Fills `result` and says whether the rows are to be built; false also after a failure. While
// the history records without the extended view, both tables come from one dump of the sockets,
// whose identities go to `sockets` for it.
bool ReadTables(Platform& platform, const ReadRequest& request, UdpTable& udp, TcpTable& tcp,
                ReadResult& result, std::optional<std::vector<SocketDetail>>& sockets) {
    const Steps steps;
    const bool udpShown = request.settings.showUdp == 1;
    bool build = request.kind == ReadRequest::Kind::Rebuild;
    // A paused tick only probes, and its probe is not acted on: the plain read does.
    const bool extended = request.extended && !(!build && request.probeOnly);
    if (extended) ReadSnapshot(platform, request, udp, tcp, result);
    if (!request.extended && request.history) {
        SocketSnapshot dump = platform.ReadSocketSnapshot(kIdentitiesOnly);
        tcp = std::move(dump.tcp);
        udp = std::move(dump.udp);
        sockets = std::move(dump.details);
    }
    const bool read = extended || sockets.has_value();
    if (build) {
        // A rebuild takes the UDP table first, as the list shows it first.
        if (udpShown) {
            if (!read) udp = platform.ReadUdpTableUnsorted();
            if (Failed(udp, steps.rebuildUdp, result)) return false;
        }
        if (!read) tcp = platform.ReadTcpTableUnsorted();
        if (Failed(tcp, steps.rebuildTcp, result)) return false;
        result.probe = ProbeOf(tcp, result);
    } else {
        if (!read) tcp = platform.ReadTcpTableUnsorted();
        if (Failed(tcp, steps.probeTcp, result)) return false;
        result.probe = ProbeOf(tcp, result);
        build = request.rowsMayBeDue && !request.probeOnly && result.probe != request.lastProbe;
        if (udpShown && !request.probeOnly) {
            if (!read) udp = platform.ReadUdpTableUnsorted();
            if (Failed(udp, build ? steps.rebuildUdp : steps.countUdp, result)) return false;
        }
    }
    result.count = static_cast<uint32_t>(tcp.entries.size() + (udpShown ? udp.entries.size() : 0));
    return build;
}

// Hands what the read saw to the history. `own`: the tables were this machine's; when they were
// another host's, this machine's are read here for the history alone (`platform` being this
// machine then). The UDP table is read for it when the list did not need it, and left out when it
// cannot be read (the list's own reads report failures). With the extended view on, every socket
// of both families goes too, with its holder and counters; a tick that only probed read none, so
// they are read here.
void HandToHistory(Platform& platform, const ReadRequest& request, bool own, const UdpTable& udp,
                   const TcpTable& tcp, bool udpRead,
                   const std::optional<std::vector<SocketDetail>>& sockets,
                   const ReadResult& result) {
    const history::HistoryHandOff& handOff = *request.history;
    history::Batch batch;
    if (request.extended && (!own || !result.extended)) {
        const SocketSnapshot mine = platform.ReadSocketSnapshot(request.snapshotOptions);
        if (mine.tcp.status == TableStatus::Failed) return;
        const bool haveUdp = mine.udp.status != TableStatus::Failed;
        batch = history::ObservationsOf(mine.tcp, haveUdp ? &mine.udp : nullptr, request.cache,
                                        handOff.timeMs);
        history::AddSocketDetails(batch, mine.details, mine.processNames, request.cache,
                                  handOff.timeMs);
    } else if (!own) {
        const SocketSnapshot mine = platform.ReadSocketSnapshot(kIdentitiesOnly);
        if (mine.tcp.status == TableStatus::Failed) return;
        const bool haveUdp = mine.udp.status != TableStatus::Failed;
        batch = history::ObservationsOf(mine.tcp, haveUdp ? &mine.udp : nullptr, request.cache,
                                        handOff.timeMs);
        history::AddSocketIds(batch, mine.details);
    } else {
        UdpTable ownUdp;
        const bool have = udpRead || result.extended || sockets.has_value();
        if (!have) ownUdp = platform.ReadUdpTableUnsorted();
        const UdpTable& bound = have ? udp : ownUdp;
        const bool haveUdp = bound.status != TableStatus::Failed;
        batch =
            history::ObservationsOf(tcp, haveUdp ? &bound : nullptr, request.cache, handOff.timeMs);
        if (result.extended) {
            history::AddSocketDetails(batch, result.details, result.processNames, request.cache,
                                      handOff.timeMs);
        } else if (sockets) {
            history::AddSocketIds(batch, *sockets);
        }
    }
    handOff.sink->Submit(std::move(batch));
}

}  // namespace

ReadResult ReadConnections(Platform& platform, const ReadRequest& request) {
    const auto start = Clock::now();
    ReadResult result;
    result.kind = request.kind;
    if (request.kind == ReadRequest::Kind::Counters) {
        result.details = platform.ReadTcpCounters(request.snapshotOptions.countersOf);
        result.duration =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
        return result;
    }
    // The history records this machine alone, whatever the list shows.
    const uint64_t epoch = platform.TablesEpoch();
    UdpTable udp;
    TcpTable tcp;
    std::optional<std::vector<SocketDetail>> sockets;
    if (ReadTables(platform, request, udp, tcp, result, sockets)) {
        BuildRows(request, udp, tcp, result);
    }
    if (request.history) {
        const bool own = epoch % 2 == 0 && platform.TablesEpoch() == epoch;
        const bool udpRead = request.settings.showUdp == 1 &&
                             (request.kind == ReadRequest::Kind::Rebuild || !request.probeOnly);
        if (!own) {
            HandToHistory(platform.OwnTables(), request, false, {}, {}, false, std::nullopt,
                          result);
        } else if (!result.failure) {
            HandToHistory(platform, request, true, udp, tcp, udpRead, sockets, result);
        }
    }
    result.duration = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    return result;
}

}  // namespace tarvex

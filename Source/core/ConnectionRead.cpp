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

// Fills `result` and says whether the rows are to be built; false also after a failure.
bool ReadTables(Platform& platform, const ReadRequest& request, UdpTable& udp, TcpTable& tcp,
                ReadResult& result) {
    const Steps steps;
    const bool udpShown = request.settings.showUdp == 1;
    bool build = request.kind == ReadRequest::Kind::Rebuild;
    // A paused tick only probes, and its probe is not acted on: the plain read does.
    const bool extended = request.extended && !(!build && request.probeOnly);
    if (extended) ReadSnapshot(platform, request, udp, tcp, result);
    if (build) {
        // A rebuild takes the UDP table first, as the list shows it first.
        if (udpShown) {
            if (!extended) udp = platform.ReadUdpTableUnsorted();
            if (Failed(udp, steps.rebuildUdp, result)) return false;
        }
        if (!extended) tcp = platform.ReadTcpTableUnsorted();
        if (Failed(tcp, steps.rebuildTcp, result)) return false;
        result.probe = ProbeOf(tcp, result);
    } else {
        if (!extended) tcp = platform.ReadTcpTableUnsorted();
        if (Failed(tcp, steps.probeTcp, result)) return false;
        result.probe = ProbeOf(tcp, result);
        build = request.rowsMayBeDue && !request.probeOnly && result.probe != request.lastProbe;
        if (udpShown && !request.probeOnly) {
            if (!extended) udp = platform.ReadUdpTableUnsorted();
            if (Failed(udp, build ? steps.rebuildUdp : steps.countUdp, result)) return false;
        }
    }
    result.count = static_cast<uint32_t>(tcp.entries.size() + (udpShown ? udp.entries.size() : 0));
    return build;
}

// Hands what the read saw to the history: the UDP table is read for it when the list did not
// need it, and left out when it cannot be read (the list's own reads report failures). With the
// extended view on, every socket of both families goes too, with its holder and counters; a
// tick that only probed read none, so they are read here.
void HandToHistory(Platform& platform, const ReadRequest& request, const UdpTable& udp,
                   const TcpTable& tcp, bool udpRead, const ReadResult& result) {
    const history::HistoryHandOff& handOff = *request.history;
    history::Batch batch;
    if (request.extended && !result.extended) {
        const SocketSnapshot own = platform.ReadSocketSnapshot(request.snapshotOptions);
        if (own.tcp.status == TableStatus::Failed) return;
        const bool haveUdp = own.udp.status != TableStatus::Failed;
        batch = history::ObservationsOf(own.tcp, haveUdp ? &own.udp : nullptr, request.cache,
                                        handOff.timeMs);
        history::AddSocketDetails(batch, own.details, own.processNames, request.cache,
                                  handOff.timeMs);
    } else {
        UdpTable ownUdp;
        if (!udpRead && !result.extended) ownUdp = platform.ReadUdpTableUnsorted();
        const UdpTable& sockets = udpRead || result.extended ? udp : ownUdp;
        const bool haveUdp = sockets.status != TableStatus::Failed;
        batch = history::ObservationsOf(tcp, haveUdp ? &sockets : nullptr, request.cache,
                                        handOff.timeMs);
        if (result.extended) {
            history::AddSocketDetails(batch, result.details, result.processNames, request.cache,
                                      handOff.timeMs);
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
    UdpTable udp;
    TcpTable tcp;
    if (ReadTables(platform, request, udp, tcp, result)) BuildRows(request, udp, tcp, result);
    if (request.history && !result.failure) {
        const bool udpRead = request.settings.showUdp == 1 &&
                             (request.kind == ReadRequest::Kind::Rebuild || !request.probeOnly);
        HandToHistory(platform, request, udp, tcp, udpRead, result);
    }
    result.duration = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    return result;
}

}  // namespace tarvex

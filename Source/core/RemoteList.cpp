/*
 * Holds the other host's rows in a map keyed by IdentityKey and turns agent messages into that
 * map. A List message replaces everything held. A change message removes the rows that went, then
 * updates or adds the appeared and changed ones, all within maxRows_. Rows() copies the map out,
 * while Tables() and SnapshotOfRows both feed rows through AddRow and then sort the two tables.
 */
#include "core/RemoteList.h"

#include <algorithm>

#include "core/RowIdentity.h"
#include "core/TableOrder.h"

namespace tarvex {

bool RemoteList::Apply(AgentMessage message) {
    if (message.kind == AgentMessage::Kind::List) {
        rows_.clear();
        leftOut_ = message.rowsLeftOut;
        rows_.reserve(std::min(message.rows.size(), maxRows_));
        for (ConnectionRow& row : message.rows) {
            std::string key = IdentityKey(row);
            // A key already held may still be replaced once the map is full, so a duplicate in one
            // list keeps its later row and is not counted as left out. With maxRows_ 2 and a list
            // of A, B, C, C is skipped and leftOut_ becomes rowsLeftOut + 1.
            if (rows_.size() >= maxRows_ && !rows_.contains(key)) {
                ++leftOut_;
                continue;
            }
            rows_.insert_or_assign(std::move(key), std::move(row));
        }
        hasList_ = true;
        return true;
    }
    // Changes have nothing to apply to until a list has arrived, so they are refused rather than
    // treated as a partial list.
    if (!hasList_) return false;
    leftOut_ += message.rowsLeftOut;
    // Rows that went are erased first, so a row that both goes and appears in the same message
    // ends up held.
    for (const ConnectionRow& row : message.changes.went) rows_.erase(IdentityKey(row));
    for (ConnectionList* part : {&message.changes.appeared, &message.changes.changed}) {
        for (ConnectionRow& row : *part) {
            std::string key = IdentityKey(row);
            const auto held = rows_.find(key);
            if (held != rows_.end()) {
                // A held key is overwritten even at the limit, so a changed row is never counted
                // as left out.
                held->second = std::move(row);
            } else if (rows_.size() < maxRows_) {
                rows_.emplace(std::move(key), std::move(row));
            } else {
                ++leftOut_;
            }
        }
    }
    return true;
}

ConnectionList RemoteList::Rows() const {
    ConnectionList rows;
    rows.reserve(rows_.size());
    for (const auto& [key, row] : rows_) rows.push_back(row);
    return rows;
}

namespace {

void AddRow(SocketSnapshot& snapshot, const ConnectionRow& row) {
    const RowEnds e = row.Ends();
    const bool tcp = row.protocol == kProtocolTcp;
    // Only IPv4 rows enter the tcp and udp tables, but every row, IPv6 included, goes into the
    // details.
    if (e.family == RowEnds::kIpv4) {
        const ConnectionRecord r = RecordOfEnds(e);
        if (tcp) {
            snapshot.tcp.entries.push_back(
                {e.state, r.localAddr, r.localPort, r.remoteAddr, r.remotePort});
        } else {
            snapshot.udp.entries.push_back({r.localAddr, r.localPort});
        }
    }
    SocketDetail d;
    d.tcp = tcp;
    d.family = static_cast<uint8_t>(e.family);
    d.state = e.state;
    d.localAddr = e.localAddr;
    d.remoteAddr = e.remoteAddr;
    d.localPort = e.localPort;
    d.remotePort = e.remotePort;
    if (const RowExtras* extras = row.Extras()) {
        const RowExtras& x = *extras;
        d.inode = x.inode;
        // The pid is kept only when the owner is Known; otherwise it is 0 and no name is recorded.
        // try_emplace keeps the first program name seen for a pid.
        d.ownerPid = x.owner == RowExtras::Owner::Known ? x.pid : 0;
        d.hasCounters = x.hasCounters;
        d.bytesSent = x.bytesSent;
        d.bytesReceived = x.bytesReceived;
        d.rttMicros = x.rttMicros;
        if (d.ownerPid != 0) snapshot.processNames.try_emplace(d.ownerPid, x.program);
    }
    snapshot.details.push_back(d);
}

SocketSnapshot EmptySnapshot(std::size_t rows) {
    SocketSnapshot snapshot;
    snapshot.tcp.status = TableStatus::Ok;
    snapshot.udp.status = TableStatus::Ok;
    snapshot.details.reserve(rows);
    return snapshot;
}

void SortTables(SocketSnapshot& snapshot) {
    SortTable(snapshot.tcp.entries);
    SortTable(snapshot.udp.entries);
}

}  // namespace

SocketSnapshot RemoteList::Tables() const {
    SocketSnapshot snapshot = EmptySnapshot(rows_.size());
    for (const auto& [key, row] : rows_) AddRow(snapshot, row);
    // The map's iteration order is arbitrary, so the tables are sorted before anyone reads them.
    SortTables(snapshot);
    return snapshot;
}

SocketSnapshot SnapshotOfRows(const ConnectionList& rows) {
    SocketSnapshot snapshot = EmptySnapshot(rows.size());
    for (const ConnectionRow& row : rows) AddRow(snapshot, row);
    SortTables(snapshot);
    return snapshot;
}

}  // namespace tarvex

// The extended view's part of the connection list: IPv6 rows, the holders and counters of
// every row, and how long each row has been listed.
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "core/ConnectionMonitor.h"
#include "core/ConnectionRead.h"
#include "core/ExtendedRows.h"
#include "core/RowIdentity.h"
#include "core/View.h"

namespace tarvex {

void AddIpv6Rows(const SettingsRecord& settings, const HostCache& cache,
                 const std::vector<SocketDetail>& details, bool tcp, ConnectionList& rows,
                 std::vector<Ipv6Address>& unnamed) {
    // The same order as the IPv4 rows: local address and port, then the remote ones.
    std::vector<const SocketDetail*> sockets;
    for (const SocketDetail& d : details) {
        if (d.family == RowEnds::kIpv6 && d.tcp == tcp && Ipv6RowKept(settings, d)) {
            sockets.push_back(&d);
        }
    }
    std::sort(sockets.begin(), sockets.end(), [](const SocketDetail* a, const SocketDetail* b) {
        if (const int c = std::memcmp(a->localAddr.data(), b->localAddr.data(), 16)) return c < 0;
        if (a->localPort != b->localPort) return a->localPort < b->localPort;
        if (const int c = std::memcmp(a->remoteAddr.data(), b->remoteAddr.data(), 16)) return c < 0;
        return a->remotePort < b->remotePort;
    });
    const HostTable<Ipv6Address>& names = cache.Ipv6();
    for (const SocketDetail* d : sockets) {
        // As with IPv4: TCP rows name their remote end, UDP rows their local one.
        std::string_view remoteName, localName;
        if (!tcp) {
            if (const std::string* name = names.NameOf(d->localAddr)) localName = *name;
        } else if (const std::string* name = names.NameOf(d->remoteAddr)) {
            remoteName = *name;
        } else if (d->remoteAddr != Ipv6Address{}) {
            unnamed.push_back(d->remoteAddr);
        }
        rows.push_back(Ipv6Row(settings, *d, remoteName, localName));
    }
}

void ConnectionMonitor::SetExtended(bool on, ExtendedRead read) {
    extended_ = on;
    extendedRead_ = std::move(read);
    if (on) return;
    details_.clear();
    programs_.clear();
    listedSince_.clear();
    extrasByInode_.clear();
    extrasSeen_.clear();
    programsSeen_.clear();
}

void ConnectionMonitor::TakeDetails(ReadResult& result) {
    if (result.rows && result.extended != extended_) {
        // Rows of the other view: the switch asked for a rebuild, which replaces them.
        result.rows.reset();
        rebuildPending_ = true;
        if (inFlight_.showCount) showCountPending_ = true;
        return;
    }
    if (!result.extended || !extended_) return;
    details_ = std::move(result.details);
    programs_ = std::move(result.processNames);
}

uint32_t ConnectionMonitor::Ipv6Count(bool withUdp) const {
    uint32_t count = 0;
    for (const SocketDetail& d : details_) {
        if (d.family == RowEnds::kIpv6 && (d.tcp || withUdp)) ++count;
    }
    return count;
}

void ConnectionMonitor::AttachExtras() {
    std::unordered_map<std::string, const SocketDetail*> byKey;
    byKey.reserve(details_.size());
    for (const SocketDetail& d : details_) byKey.try_emplace(SocketKey(d), &d);

    const int64_t now = clock_();
    std::unordered_map<std::string, int64_t> listed;
    listed.reserve(rows_.size());
    for (ConnectionRow& row : rows_) {
        std::string identity = IdentityKey(row);
        const auto before = listedSince_.find(identity);
        const int64_t since = before == listedSince_.end() ? now : before->second;
        listed.emplace(std::move(identity), since);

        const auto found = byKey.find(SocketKey(row));
        if (found == byKey.end()) {
            RowExtras extras;
            extras.listedSinceMs = since;
            row.SetExtras(std::move(extras));
            continue;
        }
        const SocketDetail& d = *found->second;
        const auto program = programs_.find(d.ownerPid);
        row.SetExtras(ExtrasOf(d, program == programs_.end() ? nullptr : &program->second, since));
    }
    listedSince_ = std::move(listed);
    extrasByInode_.clear();
    extrasByInode_.reserve(rows_.size());
    for (ConnectionRow& row : rows_) {
        // Each row was given a side part of its own above.
        RowExtras* extras = row.side && row.side->extras ? &*row.side->extras : nullptr;
        if (extras && extras->inode != 0) extrasByInode_.try_emplace(extras->inode, extras);
    }
    extrasSeen_.clear();
    extrasSeen_.reserve(details_.size());
    for (const SocketDetail& d : details_) extrasSeen_.push_back(SourceOf(d));
    programsSeen_ = programs_;
}

// A tick that does not rebuild still brings the counters and holders up to date, found by the
// socket's inode.
void ConnectionMonitor::RefreshExtendedValues() {
    // A holder's name can change under the same PID (exec): then every row is looked at.
    const bool sameNames = programs_ == programsSeen_;
    std::vector<ExtrasSource> seen;
    seen.reserve(details_.size());
    // Sockets of one process often come together: its name is looked up once for them.
    int lastPid = -1;
    const std::string* lastProgram = nullptr;
    for (std::size_t i = 0; i < details_.size(); ++i) {
        const SocketDetail& d = details_[i];
        seen.push_back(SourceOf(d));
        // The kernel gives an unchanged table in the same order.
        if (sameNames && i < extrasSeen_.size() && extrasSeen_[i] == seen.back()) continue;
        if (d.inode == 0) continue;
        const auto found = extrasByInode_.find(d.inode);
        if (found == extrasByInode_.end()) continue;
        if (d.ownerPid != lastPid) {
            lastPid = d.ownerPid;
            const auto program = programs_.find(d.ownerPid);
            lastProgram = program == programs_.end() ? nullptr : &program->second;
        }
        RefreshExtras(*found->second, d, lastProgram);
    }
    extrasSeen_ = std::move(seen);
    if (!sameNames) programsSeen_ = programs_;
    view_.RowValuesChanged();
}

std::vector<SocketTuple> ConnectionMonitor::CountersWanted(CounterRows rows) const {
    if (rows == CounterRows::OnScreen) return CounterSockets(view_.RowsOnScreen());
    std::vector<const ConnectionRow*> listed;
    listed.reserve(rows_.size());
    for (const ConnectionRow& row : rows_) listed.push_back(&row);
    return CounterSockets(listed);
}

void ConnectionMonitor::ReadCounters(CounterRows rows, std::function<void()> done) {
    if (stopped_ || !extended_) {
        if (done) done();
        return;
    }
    if (done) countersDone_.push_back(std::move(done));
    // Every listed row covers the rows on screen too.
    if (!countersPending_ || rows == CounterRows::Listed) countersPending_ = rows;
    if (!reading_) StartCountersRead();
}

void ConnectionMonitor::StartCountersRead() {
    ReadRequest request;
    request.kind = ReadRequest::Kind::Counters;
    request.snapshotOptions.countersOf = CountersWanted(*std::exchange(countersPending_, {}));
    inFlight_ = {ReadRequest::Kind::Counters};
    reading_ = true;
    reader_.Start(std::move(request),
                  [this](ReadResult result) { OnReadLanded(std::move(result)); });
}

// Counters read between ticks go straight into the rows' extras, found by inode.
void ConnectionMonitor::LandCounters(const ReadResult& result) {
    if (extended_) {
        for (const SocketDetail& d : result.details) {
            const auto found = extrasByInode_.find(d.inode);
            if (d.hasCounters && found != extrasByInode_.end()) RefreshCounters(*found->second, d);
        }
        view_.RowValuesChanged();
    }
    for (auto& done : std::exchange(countersDone_, {})) done();
}

}  // namespace tarvex

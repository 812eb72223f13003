// Folding what refreshes saw into sighting spans.
#include "core/History.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "core/HostCache.h"

namespace tarvex::history {

namespace {

// The TCP state that SameSocket treats as TIME_WAIT.
constexpr uint32_t kTimeWait = 11;

// Values of the later sighting, names kept while the later one does not know them.
void TakeNewer(Sighting& kept, const Sighting& newer) {
    // State always follows the newer sighting, while socket, names and counters change only when
    // the newer one has them, so a read without counters keeps the last known byte counts.
    kept.state = newer.state;
    if (newer.socket != 0) kept.socket = newer.socket;
    if (!newer.hostName.empty()) kept.hostName = newer.hostName;
    if (!newer.program.empty()) kept.program = newer.program;
    if (newer.hasCounters) {
        kept.hasCounters = true;
        kept.bytesSent = newer.bytesSent;
        kept.bytesReceived = newer.bytesReceived;
    }
    // Example: merging a sighting at 5000 ms into a span of 1000..3000 gives 1000..5000.
    kept.firstSeenMs = std::min(kept.firstSeenMs, newer.firstSeenMs);
    kept.lastSeenMs = std::max(kept.lastSeenMs, newer.lastSeenMs);
}

std::array<uint8_t, 16> Ipv4Bytes(uint32_t networkOrder) {
    // An IPv4 address fills the first four of the 16 key bytes in network order and the rest stay
    // zero, so one key type holds both families.
    std::array<uint8_t, 16> bytes{};
    std::memcpy(bytes.data(), &networkOrder, sizeof networkOrder);
    return bytes;
}

uint32_t Ipv4Of(const std::array<uint8_t, 16>& bytes) {
    uint32_t address = 0;
    std::memcpy(&address, bytes.data(), sizeof address);
    return address;
}

// The identity of a detail's socket: TCP with a remote end only (see Sighting::socket).
uint64_t SocketOf(const SocketDetail& d) { return d.tcp && d.remotePort != 0 ? d.inode : 0; }

}  // namespace

bool SameSocket(const Sighting& earlier, const Sighting& later) {
    // Once a span is in TIME_WAIT, only another TIME_WAIT sighting extends it; any other state on
    // the same ends starts a new span.
    if (earlier.state == kTimeWait && later.state != kTimeWait) return false;
    // An unknown socket, 0, on either side matches, while two known sockets must be equal.
    return earlier.socket == 0 || later.socket == 0 || earlier.socket == later.socket;
}

const Sighting& Batch::at(const ConnectionKey& key) const {
    // Several sightings may share a key; at returns the last of them and throws out_of_range when
    // the key has none.
    const auto end = upper_bound(key);
    if (end == begin() || std::prev(end)->first != key) throw std::out_of_range("history batch");
    return std::prev(end)->second;
}

void AddSighting(Batch& batch, Sighting sighting) {
    // Only the key's last sighting can absorb the new one, because the earlier ones are finished
    // spans.
    const auto end = batch.upper_bound(sighting.key);
    if (end != batch.begin()) {
        auto latest = std::prev(end);
        if (latest->first == sighting.key && SameSocket(latest->second, sighting)) {
            TakeNewer(latest->second, sighting);
            return;
        }
    }
    batch.emplace_hint(end, sighting.key, std::move(sighting));
}

void Coalesce(Batch& older, const Batch& newer) {
    for (const auto& [key, sighting] : newer) AddSighting(older, sighting);
}

Changes MergeBatch(const Batch& batch, const OpenRows& open) {
    Changes changes;
    // Walks one key at a time: [it, last) holds all sightings of the key in the order they were
    // added.
    for (auto it = batch.begin(); it != batch.end();) {
        const ConnectionKey& key = it->first;
        const auto last = batch.upper_bound(key);
        const auto row = open.find(key);
        bool continued = false;
        for (auto at = it; at != last; ++at) {
            const Sighting& s = at->second;
            const bool latest = std::next(at) == last;
            // earlier carries only the open row's socket and state, the two fields SameSocket
            // compares.
            Sighting earlier;
            if (row != open.end()) {
                earlier.socket = row->second.socket;
                earlier.state = row->second.state;
            }
            // Only the key's first sighting can continue the open row. Example: an open row with
            // socket 7 and sightings with socket 7 then 9: the first updates and closes the row,
            // and the second is inserted.
            if (at == it && row != open.end() && SameSocket(earlier, s)) {
                changes.updates.push_back({row->second.id, s});
                continued = true;
                // A later socket on these ends ends this one's span.
                if (!latest) changes.closes.push_back(row->second.id);
            } else {
                (latest ? changes.inserts : changes.ended).push_back(s);
            }
        }
        // When the first sighting is another socket, the open row closes and the batch's spans
        // replace it.
        if (row != open.end() && !continued) changes.closes.push_back(row->second.id);
        it = last;
    }
    // Open rows whose key is absent from the batch were not seen, so they close.
    for (const auto& [key, row] : open) {
        if (!batch.contains(key)) changes.closes.push_back(row.id);
    }
    return changes;
}

ConnectionKey Ipv4Key(int protocol, uint32_t localAddr, uint32_t localPort, uint32_t remoteAddr,
                      uint32_t remotePort) {
    ConnectionKey key;
    key.protocol = protocol;
    key.family = 4;
    key.localAddr = Ipv4Bytes(localAddr);
    key.remoteAddr = Ipv4Bytes(remoteAddr);
    key.localPort = PortNumber(localPort);
    key.remotePort = PortNumber(remotePort);
    return key;
}

Batch ObservationsOf(const TcpTable& tcp, const UdpTable* udp, const HostCache& cache,
                     int64_t nowMs) {
    Batch batch;
    // The socket is not set here; AddSocketIds fills it in where it is still 0.
    for (const TcpEntry& entry : tcp.entries) {
        Sighting s;
        s.key = Ipv4Key(kProtocolTcp, entry.localAddr, entry.localPort, entry.remoteAddr,
                        entry.remotePort);
        s.state = entry.state;
        if (const std::string* name = cache.NameOf(Ipv4Of(s.key.remoteAddr))) s.hostName = *name;
        s.firstSeenMs = s.lastSeenMs = nowMs;
        AddSighting(batch, std::move(s));
    }
    // With udp null, the batch holds TCP sightings only.
    if (udp) {
        for (const UdpEntry& entry : udp->entries) {
            Sighting s;
            s.key = Ipv4Key(kProtocolUdp, entry.localAddr, entry.localPort, 0, 0);
            s.firstSeenMs = s.lastSeenMs = nowMs;
            AddSighting(batch, std::move(s));
        }
    }
    return batch;
}

void AddSocketDetails(Batch& batch, const std::vector<SocketDetail>& details,
                      const std::unordered_map<int, std::string>& programs, const HostCache& cache,
                      int64_t nowMs) {
    for (const SocketDetail& d : details) {
        Sighting s;
        s.key.protocol = d.tcp ? kProtocolTcp : kProtocolUdp;
        // Any family other than 6 is keyed as 4.
        s.key.family = d.family == 6 ? 6 : 4;
        s.key.localAddr = d.localAddr;
        s.key.localPort = d.localPort;
        if (d.tcp) {
            s.key.remoteAddr = d.remoteAddr;
            s.key.remotePort = d.remotePort;
            s.state = d.state;
            s.hasCounters = d.hasCounters;
            s.bytesSent = d.bytesSent;
            s.bytesReceived = d.bytesReceived;
        }
        if (d.tcp) {
            // IPv4 and IPv6 names come from separate caches, and only TCP rows look one up.
            const std::string* name = s.key.family == 4 ? cache.NameOf(Ipv4Of(s.key.remoteAddr))
                                                        : cache.Ipv6().NameOf(s.key.remoteAddr);
            if (name) s.hostName = *name;
        }
        // PID 0 looks up no program, and a PID missing from programs leaves the program empty.
        if (d.ownerPid != 0) {
            if (const auto program = programs.find(d.ownerPid); program != programs.end()) {
                s.program = program->second;
            }
        }
        s.socket = SocketOf(d);
        s.firstSeenMs = s.lastSeenMs = nowMs;
        AddSighting(batch, std::move(s));
    }
}

void AddSocketIds(Batch& batch, const std::vector<SocketDetail>& details) {
    for (const SocketDetail& d : details) {
        const uint64_t socket = SocketOf(d);
        // Only IPv4 TCP sockets with a remote end are matched, since ObservationsOf builds IPv4
        // keys only.
        if (socket == 0 || d.family != 4) continue;
        ConnectionKey key;
        key.protocol = kProtocolTcp;
        key.localAddr = d.localAddr;
        key.remoteAddr = d.remoteAddr;
        key.localPort = d.localPort;
        key.remotePort = d.remotePort;
        // One read sees at most one socket on a connection's ends.
        const auto end = batch.upper_bound(key);
        if (end == batch.begin()) continue;
        Sighting& s = std::prev(end)->second;
        // Only the key's last sighting is filled, and only while it has no socket, so a set
        // identity is never replaced.
        if (std::prev(end)->first == key && s.socket == 0) s.socket = socket;
    }
}

}  // namespace tarvex::history

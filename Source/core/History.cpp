// Folding what refreshes saw into sighting spans.
#include "core/History.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/HostCache.h"

namespace tarvex::history {

namespace {

// Values of the later sighting, names kept while the later one does not know them.
void TakeNewer(Sighting& kept, const Sighting& newer) {
    kept.state = newer.state;
    if (!newer.hostName.empty()) kept.hostName = newer.hostName;
    if (!newer.program.empty()) kept.program = newer.program;
    if (newer.hasCounters) {
        kept.hasCounters = true;
        kept.bytesSent = newer.bytesSent;
        kept.bytesReceived = newer.bytesReceived;
    }
    kept.firstSeenMs = std::min(kept.firstSeenMs, newer.firstSeenMs);
    kept.lastSeenMs = std::max(kept.lastSeenMs, newer.lastSeenMs);
}

std::array<uint8_t, 16> Ipv4Bytes(uint32_t networkOrder) {
    std::array<uint8_t, 16> bytes{};
    std::memcpy(bytes.data(), &networkOrder, sizeof networkOrder);
    return bytes;
}

uint32_t Ipv4Of(const std::array<uint8_t, 16>& bytes) {
    uint32_t address = 0;
    std::memcpy(&address, bytes.data(), sizeof address);
    return address;
}

}  // namespace

void AddSighting(Batch& batch, Sighting sighting) {
    auto [it, inserted] = batch.try_emplace(sighting.key, sighting);
    if (!inserted) TakeNewer(it->second, sighting);
}

void Coalesce(Batch& older, const Batch& newer) {
    for (const auto& [key, sighting] : newer) AddSighting(older, sighting);
}

Changes MergeBatch(const Batch& batch, const OpenRows& open) {
    Changes changes;
    for (const auto& [key, sighting] : batch) {
        const auto row = open.find(key);
        if (row == open.end()) {
            changes.inserts.push_back(sighting);
        } else {
            changes.updates.push_back({row->second, sighting});
        }
    }
    for (const auto& [key, id] : open) {
        if (!batch.contains(key)) changes.closes.push_back(id);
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
    for (const TcpEntry& entry : tcp.entries) {
        Sighting s;
        s.key = Ipv4Key(kProtocolTcp, entry.localAddr, entry.localPort, entry.remoteAddr,
                        entry.remotePort);
        s.state = entry.state;
        if (const std::string* name = cache.NameOf(Ipv4Of(s.key.remoteAddr))) s.hostName = *name;
        s.firstSeenMs = s.lastSeenMs = nowMs;
        AddSighting(batch, std::move(s));
    }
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
            const std::string* name = s.key.family == 4 ? cache.NameOf(Ipv4Of(s.key.remoteAddr))
                                                        : cache.Ipv6().NameOf(s.key.remoteAddr);
            if (name) s.hostName = *name;
        }
        if (d.ownerPid != 0) {
            if (const auto program = programs.find(d.ownerPid); program != programs.end()) {
                s.program = program->second;
            }
        }
        s.firstSeenMs = s.lastSeenMs = nowMs;
        AddSighting(batch, std::move(s));
    }
}

}  // namespace tarvex::history

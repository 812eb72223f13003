/*
 * Each read hands back a copy of the scripted tables, settings, statistics or interfaces and
 * counts or records the call, and each write or close records its arguments and answers with a
 * scripted error. The snapshot and counters reads filter `details` through Names, so a test sees
 * counters only for the TCP sockets that were asked for.
 */
#include "FakePlatform.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tarvex::test {

// Gives network byte order, as the tables hold addresses; text that inet_addr cannot parse gives
// INADDR_NONE.
uint32_t Addr(const char* dotted) { return inet_addr(dotted); }
// The port in network byte order in the low 16 bits: Port(80) is 0x5000 on a little-endian host.
uint32_t Port(uint16_t number) { return htons(number); }

TcpEntry Tcp(uint32_t state, const char* local, uint16_t localPort, const char* remote,
             uint16_t remotePort) {
    return {state, Addr(local), Port(localPort), Addr(remote), Port(remotePort)};
}

UdpEntry Udp(const char* local, uint16_t port) { return {Addr(local), Port(port)}; }

TcpTable FakePlatform::ReadTcpTable() {
    ++tcpReads;
    return tcp;
}

UdpTable FakePlatform::ReadUdpTable() {
    ++udpReads;
    return udp;
}

namespace {

// Whether a counters request names this socket, as the kernel's lookup by ends would.
bool Names(const SocketTuple& t, const SocketDetail& d) {
    // Any family other than Ipv6 is taken as 4.
    const uint8_t family = t.family == SocketTuple::Family::Ipv6 ? 6 : 4;
    // UDP details never match, whatever their ends.
    return d.tcp && d.family == family && d.localAddr == t.localAddr &&
           d.remoteAddr == t.remoteAddr && d.localPort == t.localPort &&
           d.remotePort == t.remotePort;
}

}  // namespace

SocketSnapshot FakePlatform::ReadSocketSnapshot(const SnapshotOptions& options) {
    ++snapshotReads;
    lastSnapshotOptions = options;
    SocketSnapshot snapshot;
    snapshot.tcp = tcp;
    snapshot.udp = udp;
    snapshot.details = details;
    snapshot.processNames = processNames;
    // As the kernel: counters only where they were asked for.
    if (!options.tcpCounters) {
        for (SocketDetail& d : snapshot.details) {
            if (std::ranges::none_of(options.countersOf,
                                     [&d](const SocketTuple& t) { return Names(t, d); })) {
                d.hasCounters = false;
                d.bytesSent = d.bytesReceived = 0;
                d.rttMicros = 0;
            }
        }
    }
    return snapshot;
}

std::vector<SocketDetail> FakePlatform::ReadTcpCounters(std::span<const SocketTuple> sockets) {
    // Recorded before the lookup, so even a request that matches nothing is seen.
    counterRequests.emplace_back(sockets.begin(), sockets.end());
    std::vector<SocketDetail> counted;
    // The output follows the order of `details`, not of the request, and a socket named twice
    // comes back once.
    for (const SocketDetail& d : details) {
        if (std::ranges::any_of(sockets, [&d](const SocketTuple& t) { return Names(t, d); })) {
            counted.push_back(d);
        }
    }
    return counted;
}

std::optional<std::size_t> FakePlatform::SettingsValueSize() {
    if (!storedSettings) return std::nullopt;
    return storedSettings->size();
}

bool FakePlatform::ReadSettingsValue(std::span<std::byte> out) {
    if (!storedSettings || failSettingsRead) return false;
    // A shorter buffer gets a truncated copy and the read still reports success; bytes past the
    // stored value's size stay as they were.
    std::size_t n = std::min(out.size(), storedSettings->size());
    std::memcpy(out.data(), storedSettings->data(), n);
    return true;
}

StoreResult FakePlatform::WriteSettingsValue(std::span<const std::byte> data) {
    // Counted even when the write fails, and a failed write leaves the stored value as it was.
    ++settingsWrites;
    if (failSettingsWrite) return {EISDIR};
    storedSettings = std::vector<std::byte>(data.begin(), data.end());
    return {};
}

int FakePlatform::ReplaceFile(const std::string& path, std::span<const std::byte> data) {
    if (replaceFileError != 0) return replaceFileError;
    files[path] = std::string(reinterpret_cast<const char*>(data.data()), data.size());
    return 0;
}

int FakePlatform::CloseTcpConnection(const SocketTuple& connection) {
    // Recorded whatever the answer, and the scripted table is never changed here.
    closedConnections.push_back(connection);
    return setTcpEntryError;
}

int FakePlatform::SetTcpEntry(const TcpEntry& row) {
    // Recorded before the error check. On success every entry with the same four ends leaves the
    // table, whatever its state.
    setTcpEntries.push_back(row);
    if (setTcpEntryError != 0) return setTcpEntryError;
    std::erase_if(tcp.entries, [&](const TcpEntry& e) {
        return e.localAddr == row.localAddr && e.localPort == row.localPort &&
               e.remoteAddr == row.remoteAddr && e.remotePort == row.remotePort;
    });
    return 0;
}

std::string FakePlatform::ErrorText(int error) {
    // 0 means no error and gives empty text.
    if (error == 0) return {};
    return std::strerror(error);
}

std::optional<IpStatistics> FakePlatform::ReadIpStatistics() {
    // One counter is shared by all four statistics reads.
    ++statisticsReads;
    return ipStatistics;
}

std::optional<TcpStatistics> FakePlatform::ReadTcpStatistics() {
    ++statisticsReads;
    return tcpStatistics;
}

std::optional<UdpStatistics> FakePlatform::ReadUdpStatistics() {
    ++statisticsReads;
    return udpStatistics;
}

std::optional<IcmpStatistics> FakePlatform::ReadIcmpStatistics() {
    ++statisticsReads;
    return icmpStatistics;
}

std::optional<std::vector<AdapterListEntry>> FakePlatform::ReadAdapterList() {
    if (failAdapterList) return std::nullopt;
    std::vector<AdapterListEntry> list;
    for (const AdapterRecord& a : adapters) list.push_back({a.index, a.description});
    return list;
}

std::optional<AdapterRecord> FakePlatform::ReadAdapter(uint32_t index) {
    // Recorded even when no interface has the index; the first record with it wins.
    adapterReads.push_back(index);
    for (const AdapterRecord& a : adapters) {
        if (a.index == index) return a;
    }
    return std::nullopt;
}

}  // namespace tarvex::test

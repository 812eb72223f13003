// The platform on Linux.
#include "platform/linux/LinuxPlatform.h"

#include <arpa/inet.h>
#include <sys/utsname.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "core/TableOrder.h"
#include "platform/linux/FileText.h"
#include "platform/linux/OsRelease.h"
#include "platform/linux/ProcNetParser.h"
#include "platform/linux/ProcNetSnmpParser.h"
#include "platform/linux/ReverseLookup.h"
#include "platform/linux/SettingsStore.h"
#include "platform/linux/SockDestroy.h"

namespace tarvex {
namespace {

// Room for a few more sockets than last time, so a growing table rarely reallocates.
std::size_t ReserveFor(std::size_t lastCount) { return lastCount + lastCount / 8 + 64; }

// The /proc/net text of a protocol and its IPv6 twin. The IPv4 file decides whether there is
// a table at all; the IPv6 file is missing on a kernel without IPv6.
template <class Entry, class Parse>
Table<Entry> ReadProcNet(const std::string& procRoot, const char* name, Parse parse,
                         std::vector<Entry> entries) {
    Table<Entry> table;
    std::string text;
    const std::string base = procRoot + "/net/" + name;
    if (const int error = ReadFileText(base, text)) {
        table.status =
            (error == ENOENT || error == ENOTDIR) ? TableStatus::NoTable : TableStatus::Failed;
        table.error = table.status == TableStatus::Failed ? error : 0;
        return table;
    }
    entries.clear();
    parse(text, entries);
    if (ReadFileText(base + "6", text) == 0) parse(text, entries);
    table.entries = std::move(entries);
    table.status = TableStatus::Ok;
    return table;
}

template <class Entry>
Table<Entry> Sorted(Table<Entry> table) {
    if (table.status == TableStatus::Ok) SortTable(table.entries);
    return table;
}

// strerror_r comes in two shapes; glibc with _GNU_SOURCE gives the one returning a pointer.
[[maybe_unused]] std::string StrerrorResult(int result, const char* buffer) {
    return result == 0 ? std::string(buffer) : std::string();
}
[[maybe_unused]] std::string StrerrorResult(const char* result, const char*) {
    return result ? std::string(result) : std::string();
}

std::string KernelRelease() {
    utsname names{};
    if (::uname(&names) != 0) return {};
    return names.release;
}

}  // namespace

LinuxPlatform::LinuxPlatform(LinuxPlatformOptions options)
    : options_(std::move(options)),
      adapters_({options_.procRoot, options_.sysRoot, options_.leaseRoot}) {}

TcpTable LinuxPlatform::ReadTcpTable() { return Sorted(ReadTcpTableUnsorted()); }

UdpTable LinuxPlatform::ReadUdpTable() { return Sorted(ReadUdpTableUnsorted()); }

TcpTable LinuxPlatform::ReadTcpTableUnsorted() {
    std::vector<TcpEntry> entries;
    entries.reserve(ReserveFor(lastTcpCount_));
    TcpTable table =
        options_.useNetlink && diag_.ReadTcp(entries) == 0
            ? TcpTable{TableStatus::Ok, std::move(entries), 0}
            : ReadProcNet(options_.procRoot, "tcp", ParseProcNetTcp, std::move(entries));
    if (table.status == TableStatus::Ok) lastTcpCount_ = table.entries.size();
    return table;
}

UdpTable LinuxPlatform::ReadUdpTableUnsorted() {
    std::vector<UdpEntry> entries;
    entries.reserve(ReserveFor(lastUdpCount_));
    UdpTable table =
        options_.useNetlink && diag_.ReadUdp(entries) == 0
            ? UdpTable{TableStatus::Ok, std::move(entries), 0}
            : ReadProcNet(options_.procRoot, "udp", ParseProcNetUdp, std::move(entries));
    if (table.status == TableStatus::Ok) lastUdpCount_ = table.entries.size();
    return table;
}

namespace {

// The table entries of the IPv4 details, as ReadTcpTable and ReadUdpTable give them.
void TablesOfDetails(const std::vector<SocketDetail>& details, TcpTable& tcp, UdpTable* udp) {
    for (const SocketDetail& d : details) {
        if (d.family != 4) continue;
        uint32_t local = 0;
        uint32_t remote = 0;
        std::memcpy(&local, d.localAddr.data(), 4);
        std::memcpy(&remote, d.remoteAddr.data(), 4);
        const uint32_t localPort = htons(d.localPort);
        if (d.tcp) {
            tcp.entries.push_back({d.state, local, localPort, remote, htons(d.remotePort)});
        } else if (udp) {
            udp->entries.push_back({local, localPort});
        }
    }
}

// The counters asked for alone, given to the dump's details of the same sockets.
void TakeCounters(const std::vector<SocketDetail>& counted, std::vector<SocketDetail>& details) {
    std::unordered_map<uint64_t, const SocketDetail*> byInode;
    for (const SocketDetail& c : counted) {
        if (c.hasCounters && c.inode != 0) byInode.emplace(c.inode, &c);
    }
    if (byInode.empty()) return;
    for (SocketDetail& d : details) {
        if (!d.tcp || d.inode == 0) continue;
        const auto found = byInode.find(d.inode);
        if (found == byInode.end()) continue;
        d.hasCounters = true;
        d.bytesSent = found->second->bytesSent;
        d.bytesReceived = found->second->bytesReceived;
        d.rttMicros = found->second->rttMicros;
    }
}

}  // namespace

SocketSnapshot LinuxPlatform::ReadSocketSnapshot(const SnapshotOptions& options) {
    SocketSnapshot snapshot;
    std::vector<SocketDetail>& details = snapshot.details;
    details.reserve(ReserveFor(lastTcpCount_ + lastUdpCount_));
    // Without netlink there are no details: the tables come from /proc/net alone.
    if (!options_.useNetlink || diag_.ReadDetails(true, options.tcpCounters, details) != 0) {
        snapshot.details.clear();
        snapshot.tcp = ReadTcpTable();
        snapshot.udp = ReadUdpTable();
        return snapshot;
    }
    std::vector<SocketDetail> udp;
    const bool udpRead = diag_.ReadDetails(false, false, udp) == 0;
    if (udpRead) {
        snapshot.udp.status = TableStatus::Ok;
        details.insert(details.end(), udp.begin(), udp.end());
    } else {
        snapshot.udp = ReadUdpTable();
    }
    snapshot.tcp.status = TableStatus::Ok;
    // In the kernel's order, as the unsorted reads give them: most ticks only count them, and
    // a rebuild sorts what it lists.
    TablesOfDetails(details, snapshot.tcp, udpRead ? &snapshot.udp : nullptr);
    lastTcpCount_ = snapshot.tcp.entries.size();
    if (udpRead) lastUdpCount_ = snapshot.udp.entries.size();

    if (!options.tcpCounters && !options.countersOf.empty()) {
        TakeCounters(ReadTcpCounters(options.countersOf), details);
    }
    if (options.owners) {
        if (!owners_) owners_ = std::make_unique<SocketOwners>(options_.procRoot);
        owners_->Fill(details);
        snapshot.processNames = owners_->Names();
    }
    return snapshot;
}

std::vector<SocketDetail> LinuxPlatform::ReadTcpCounters(std::span<const SocketTuple> sockets) {
    std::vector<SocketDetail> counted;
    if (!options_.useNetlink || sockets.empty()) return counted;
    // A socket asked for alone costs the kernel about twice a dumped one: for half the table
    // or more, one dump of every socket's counters is cheaper.
    const bool dump = sockets.size() * 2 >= lastTcpCount_;
    const int error =
        dump ? diag_.ReadDetails(true, true, counted) : diag_.ReadCounters(sockets, counted);
    // Counters are extras: a refused request leaves the sockets without them.
    if (error != 0) counted.clear();
    return counted;
}

// Deleting the entry is the only change a TCP entry can take here.
int LinuxPlatform::SetTcpEntry(const TcpEntry& row) {
    if (row.state != kTcpStateDeleteTcb) return EINVAL;
    return DestroyTcpSocket(row);
}

int LinuxPlatform::CloseTcpConnection(const SocketTuple& connection) {
    return DestroyTcpConnection(connection).error;
}

std::string LinuxPlatform::SettingsFilePath() const { return SettingsFileIn(options_.configHome); }

std::optional<std::size_t> LinuxPlatform::SettingsValueSize() {
    return StoredValueSize(SettingsFilePath());
}

bool LinuxPlatform::ReadSettingsValue(std::span<std::byte> out) {
    return ReadStoredValue(SettingsFilePath(), out);
}

StoreResult LinuxPlatform::WriteSettingsValue(std::span<const std::byte> data) {
    return {WriteStoredValue(SettingsFilePath(), data)};
}

int LinuxPlatform::ReplaceFile(const std::string& path, std::span<const std::byte> data) {
    return ReplaceFileContents(path, data, FileAccess::Shared);
}

void LinuxPlatform::RemoveStaleTemporaryFiles() {
    tarvex::RemoveStaleTemporaryFiles(SettingsFilePath());
}

std::string LinuxPlatform::SystemDescription() {
    std::string text;
    if (ReadFileText("/etc/os-release", text) != 0) ReadFileText("/usr/lib/os-release", text);
    return DescribeLinux(ParseOsRelease(text), KernelRelease());
}

std::string LinuxPlatform::ErrorText(int error) {
    if (error == 0) return {};
    char buffer[256] = {};
    return StrerrorResult(::strerror_r(error, buffer, sizeof(buffer)), buffer);
}

// Each page reads the whole file afresh; it is small and the kernel writes it in one go.
SnmpGroups LinuxPlatform::ReadSnmp() const {
    std::string text;
    if (ReadFileText(options_.procRoot + "/net/snmp", text) != 0) return {};
    return ParseProcNetSnmp(text);
}

std::optional<IpStatistics> LinuxPlatform::ReadIpStatistics() { return ReadSnmp().ip; }
std::optional<TcpStatistics> LinuxPlatform::ReadTcpStatistics() { return ReadSnmp().tcp; }
std::optional<UdpStatistics> LinuxPlatform::ReadUdpStatistics() { return ReadSnmp().udp; }
std::optional<IcmpStatistics> LinuxPlatform::ReadIcmpStatistics() { return ReadSnmp().icmp; }

std::optional<std::vector<AdapterListEntry>> LinuxPlatform::ReadAdapterList() {
    return adapters_.ReadList();
}

std::optional<AdapterRecord> LinuxPlatform::ReadAdapter(uint32_t index) {
    return adapters_.Read(index);
}

// A plain function: workers may still run it after the platform is gone.
ReverseLookupFunction LinuxPlatform::ReverseLookup() { return &ResolveAddress; }

ReverseLookup6Function LinuxPlatform::ReverseLookup6() { return &ResolveAddress6; }

}  // namespace tarvex

#pragma once
// What the machine gives: the stand-in for the services the program asks of its system.
// Speaks the program's own language: TCP states 1-12, addresses and ports in network byte order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Ipv6Address.h"
#include "platform/SocketTuple.h"

namespace tarvex {

struct TcpEntry {
    uint32_t state;       // 1..12
    uint32_t localAddr;   // network byte order; 0 = any
    uint32_t localPort;   // network byte order in the low 16 bits
    uint32_t remoteAddr;  // network byte order; 0 for a listener
    uint32_t remotePort;  // as localPort
};

inline constexpr uint32_t kTcpStateDeleteTcb = 12;

struct UdpEntry {
    uint32_t localAddr;
    uint32_t localPort;
};

enum class TableStatus {
    Ok,       // entries hold the table, sorted
    NoTable,  // the system gave no table: treated as empty, no message
    Failed,   // the table could not be read at all; `error` holds errno
};

template <class Entry>
struct Table {
    TableStatus status = TableStatus::NoTable;
    std::vector<Entry> entries;
    int error = 0;

    // The byte size the table would have as a count followed by 20-byte (TCP) or
    // 8-byte (UDP) entries; only its change from one read to the next matters.
    uint32_t SizeValue() const {
        if (status != TableStatus::Ok) return 0;
        return static_cast<uint32_t>(4 + sizeof(Entry) * entries.size());
    }
};

// How a write to the settings store went: 0, or the errno that stopped it.
struct StoreResult {
    int error = 0;
    explicit operator bool() const { return error == 0; }
};

using TcpTable = Table<TcpEntry>;
using UdpTable = Table<UdpEntry>;

// Protocol counters of the machine (the MIB-II groups), in full: the kernel keeps most of them
// as 64-bit values.
struct IpStatistics {
    uint64_t forwarding = 0;  // 1: the machine forwards (acts as a gateway), 2: it does not
    uint64_t defaultTtl = 0;
    uint64_t inReceives = 0;
    uint64_t inHdrErrors = 0;
    uint64_t inAddrErrors = 0;
    uint64_t inUnknownProtos = 0;
    uint64_t outRequests = 0;
    uint64_t outNoRoutes = 0;
    uint64_t reasmTimeout = 0;
};

// The connection limit when it is dynamic.
inline constexpr int64_t kTcpMaxConnDynamic = -1;

struct TcpStatistics {
    uint64_t rtoAlgorithm = 0;  // 1 other, 2 constant, 3 MIL-STD-1778, 4 Van Jacobson
    int64_t maxConn = 0;        // kTcpMaxConnDynamic or a limit
    uint64_t attemptFails = 0;
    uint64_t inSegs = 0;
    uint64_t outSegs = 0;
    uint64_t retransSegs = 0;
};

struct UdpStatistics {
    uint64_t inDatagrams = 0;
    uint64_t noPorts = 0;
    uint64_t inErrors = 0;
    uint64_t outDatagrams = 0;
};

// One direction of ICMP: the messages received, or those sent.
struct IcmpCounts {
    uint64_t destUnreachs = 0;
    uint64_t timeExcds = 0;
    uint64_t parmProbs = 0;
    uint64_t srcQuenchs = 0;
    uint64_t redirects = 0;
    uint64_t echos = 0;
    uint64_t echoReps = 0;
    uint64_t timestamps = 0;
    uint64_t timestampReps = 0;
    uint64_t addrMasks = 0;
    uint64_t addrMaskReps = 0;
};

struct IcmpStatistics {
    IcmpCounts in;
    IcmpCounts out;
};

// Interface kinds, numbered as the interface MIB (ifType) numbers them.
namespace if_type {
enum : uint32_t {
    Other = 1,
    Ethernet = 6,
    TokenRing = 9,
    Fddi = 15,
    Ppp = 23,
    Loopback = 24,
    Slip = 28,
    Ieee80211 = 71,
    Tunnel = 131,
};
}  // namespace if_type

// A network interface as the interface list names it.
struct AdapterListEntry {
    uint32_t index = 0;  // the system's interface index
    std::string description;
};

// An IPv4 address with its mask, both in network byte order.
struct AddressWithMask {
    uint32_t address = 0;
    uint32_t mask = 0;
};

// Everything shown of one interface, read afresh each time.
struct AdapterRecord {
    uint32_t index = 0;
    std::string description;
    uint32_t type = if_type::Other;
    std::vector<uint8_t> hardwareAddress;
    std::optional<AddressWithMask> firstAddress;  // the first IPv4 address
    std::optional<uint32_t> gateway;              // the first default gateway
    std::optional<uint32_t> dhcpServer;           // when the address was leased by DHCP
    std::optional<uint64_t> speedBitsPerSecond;   // when the driver reports one
    uint64_t inErrors = 0;
    uint64_t outErrors = 0;
    uint64_t inOctets = 0;
    uint64_t outOctets = 0;
};

// A reverse lookup's error codes, numbered as the Winsock names the program reports them by.
namespace lookup_error {
inline constexpr int kHostNotFound = 11001;  // no name for the address
inline constexpr int kTryAgain = 11002;      // temporary failure, SERVERFAIL
inline constexpr int kNoRecovery = 11003;    // permanent failure: FORMERR, REFUSED, NOTIMP
inline constexpr int kNoData = 11004;        // valid name, no record of the type asked
inline constexpr int kFault = 10014;         // the address given cannot be used
inline constexpr int kNetworkDown = 10050;
inline constexpr int kNoBuffers = 10055;
}  // namespace lookup_error

// What a reverse lookup found: error 0 with the resolver's official name and the address
// asked about, or one of the codes above (any other value is an error the program does not
// know).
struct ReverseLookupAnswer {
    int error = 0;
    std::string name;
    uint32_t address = 0;  // network byte order
};

// Blocks until the system's resolver answers; safe on any thread, and it owns whatever it
// needs, so it may outlive the platform that gave it.
using ReverseLookupFunction = std::function<ReverseLookupAnswer(uint32_t address)>;
// The same for an IPv6 address; the answer's `address` is left 0.
using ReverseLookup6Function = std::function<ReverseLookupAnswer(const Ipv6Address& address)>;

// One socket as the extended view shows it: either family, with its owner and counters.
struct SocketDetail {
    bool tcp = true;
    uint8_t family = 4;  // 4, or 6 for a true IPv6 socket (IPv4-mapped ones read as 4)
    uint32_t state = 0;  // TCP: 1..12 as in TcpEntry; UDP: 0
    // Network byte order; an IPv4 address fills the first four bytes.
    std::array<uint8_t, 16> localAddr{};
    std::array<uint8_t, 16> remoteAddr{};
    uint16_t localPort = 0;  // host order
    uint16_t remotePort = 0;
    uint32_t uid = 0;
    uint64_t inode = 0;
    // From the kernel's TCP counters, when they were asked for and given.
    bool hasCounters = false;
    uint64_t bytesSent = 0;  // acknowledged by the peer
    uint64_t bytesReceived = 0;
    uint32_t rttMicros = 0;
    int ownerPid = 0;  // 0: no process found that we may look into
};

// What one read of the extended view gives. `tcp` and `udp` are exactly what ReadTcpTable and
// ReadUdpTable give, from the same dump, so a tick reads the kernel once.
struct SocketSnapshot {
    TcpTable tcp;
    UdpTable udp;
    std::vector<SocketDetail> details;                  // every socket of both families
    std::unordered_map<int, std::string> processNames;  // owner pid -> program name
};

struct SnapshotOptions {
    bool tcpCounters = true;  // ask the kernel for each TCP socket's counters
    bool owners = true;       // match sockets to the processes that hold them
    // Without tcpCounters: the TCP sockets whose counters are still wanted (the rows on
    // screen), asked for one by one.
    std::vector<SocketTuple> countersOf;
};

class Platform {
  public:
    virtual ~Platform() = default;

    // Connection tables, sorted by local address, local port, remote address, remote port
    // (addresses and ports compared as numbers in host order).
    virtual TcpTable ReadTcpTable() = 0;
    virtual UdpTable ReadUdpTable() = 0;
    // The same tables in whatever order the system gives: enough to count, cheaper to have.
    virtual TcpTable ReadTcpTableUnsorted() { return ReadTcpTable(); }
    virtual UdpTable ReadUdpTableUnsorted() { return ReadUdpTable(); }
    // Whose tables the reads give: they may be another host's (the window attached to it),
    // while what records this machine (the history) reads OwnTables(). TablesEpoch() is even
    // while the reads give this machine's tables and odd while another host's, and moves at each
    // switch: equal and even before and after a read, that read was this machine's.
    virtual Platform& OwnTables() { return *this; }
    virtual uint64_t TablesEpoch() const { return 0; }

    // Changes a TCP entry; the one change there is, state 12 (delete TCB), ends the connection
    // of exactly that local and remote address and port. 0, or the errno of the refusal.
    virtual int SetTcpEntry(const TcpEntry& row) = 0;
    // Ends the TCP connection with exactly these ends, of either family: 0, or the errno.
    virtual int CloseTcpConnection(const SocketTuple& connection) = 0;

    // The per-user store of the settings record (key Software\Quillon\Tarvex, value "нАСТРОЙК").
    // nullopt: no stored value, or the store cannot be reached.
    virtual std::optional<std::size_t> SettingsValueSize() = 0;
    // Reads at most out.size() bytes; false when the read fails.
    virtual bool ReadSettingsValue(std::span<std::byte> out) = 0;
    // Replaces the stored value atomically; on failure the old value stays.
    virtual StoreResult WriteSettingsValue(std::span<const std::byte> data) = 0;
    // Where the value is kept, as the user would look for it (for messages).
    virtual std::string SettingsPlace() = 0;

    // One line describing the running system, never empty.
    virtual std::string SystemDescription() = 0;

    // Replaces the file at `path` (UTF-8) with `data` by way of a temporary file in its folder,
    // so a failed write leaves an earlier file as it was. 0, or the errno of the failure.
    virtual int ReplaceFile(const std::string& path, std::span<const std::byte> data) = 0;

    // The system's text for an error code (errno), empty when it has none.
    virtual std::string ErrorText(int error) = 0;

    // The machine's protocol counters, each group read afresh; nullopt when it cannot be read.
    virtual std::optional<IpStatistics> ReadIpStatistics() = 0;
    virtual std::optional<TcpStatistics> ReadTcpStatistics() = 0;
    virtual std::optional<UdpStatistics> ReadUdpStatistics() = 0;
    virtual std::optional<IcmpStatistics> ReadIcmpStatistics() = 0;

    // The network interfaces in the system's order; nullopt when the list cannot be read.
    virtual std::optional<std::vector<AdapterListEntry>> ReadAdapterList() = 0;
    // One interface by its index; nullopt when it is gone or cannot be read.
    virtual std::optional<AdapterRecord> ReadAdapter(uint32_t index) = 0;

    // The reverse lookup that background workers run.
    virtual ReverseLookupFunction ReverseLookup() = 0;
    virtual ReverseLookup6Function ReverseLookup6() = 0;

    // The extended view's read: both tables and the details of every socket. A platform
    // without details gives the two tables alone.
    virtual SocketSnapshot ReadSocketSnapshot(const SnapshotOptions& options) {
        (void)options;
        SocketSnapshot snapshot;
        snapshot.tcp = ReadTcpTable();
        snapshot.udp = ReadUdpTable();
        return snapshot;
    }
    // The TCP counters of these sockets: the details of those the kernel still has, in no
    // particular order, and for a long list maybe of other TCP sockets too. None where the
    // platform has no counters.
    virtual std::vector<SocketDetail> ReadTcpCounters(std::span<const SocketTuple> sockets) {
        (void)sockets;
        return {};
    }
};

}  // namespace tarvex

#pragma once
// Connection rows: what each list row shows and the record a TCP row carries.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Limits.h"
#include "platform/Ipv6Address.h"

namespace tarvex {

inline constexpr int kProtocolTcp = 1101;
inline constexpr int kProtocolUdp = 1104;

// Column headers of the connection list, left to right.
inline constexpr const char* kColumnHeaders[4] = {"Удаленный Ад-с", "Локальный А-с", "Протокол",
                                                  "Статус"};

// Addresses in network byte order, ports in the tables' form (network order, low 16 bits).
struct ConnectionRecord {
    uint32_t localAddr = 0;
    uint32_t remoteAddr = 0;
    uint32_t localPort = 0;
    uint32_t remotePort = 0;
    bool noRemoteAddress = false;
};

// What a row stands for, whatever its texts say: the socket's ends as the kernel gave them.
// Addresses in network byte order (an IPv4 address in the first four bytes), ports as numbers.
struct RowEnds {
    static constexpr int kIpv4 = 4;
    static constexpr int kIpv6 = 6;

    int family = kIpv4;
    std::array<uint8_t, 16> localAddr{};
    std::array<uint8_t, 16> remoteAddr{};
    uint16_t localPort = 0;
    uint16_t remotePort = 0;
    uint32_t state = 0;  // TCP state 1..12; 0 for UDP
};

// What the extended view adds to a row. Shared by the copies of a row, so the counters that a
// refresh brings reach every copy shown.
struct RowExtras {
    enum class Owner : unsigned char {
        None,          // no socket holds the row (TIME_WAIT and the like)
        NotPermitted,  // a socket no process we may look into holds
        Known,
    };
    uint64_t inode = 0;
    Owner owner = Owner::None;
    int pid = 0;
    std::string program;
    bool hasCounters = false;
    uint64_t bytesSent = 0;
    uint64_t bytesReceived = 0;
    uint32_t rttMicros = 0;
    int64_t listedSinceMs = 0;  // on the monitor's clock
};

struct ConnectionRow {
    std::string remote;      // column 0
    std::string local;       // column 1
    std::string_view state;  // column 3, a StateNames text or empty
    // The row's connection. An IPv4 TCP row's record; a UDP row keeps its local end here only
    // to be found again across rebuilds, and has no record (GetRowRecord gives none), nor has
    // an IPv6 row, whose ends are in `ends` alone.
    ConnectionRecord record;
    int protocol = kProtocolTcp;  // column 2: "TCP" for 1101, "UDP" otherwise
    RowEnds ends;
    std::shared_ptr<RowExtras> extras;  // the extended view's columns; none while it is off

    bool HasRecord() const { return protocol == kProtocolTcp && ends.family == RowEnds::kIpv4; }
};

// The rows of the list in display order; it owns the records.
using ConnectionList = std::vector<ConnectionRow>;

std::string_view ProtocolText(int protocol);
// The text of a TCP state 1..12; empty for any other number.
std::string_view StateName(uint32_t state);
// Cuts the text at its first ':' and says whether there was one.
bool CutAtColon(std::string& text);
// Dotted-decimal text of an address in network byte order.
std::string AddressText(uint32_t address);
// Port number from the tables' form.
uint16_t PortNumber(uint32_t tablePort);
// The ends of an IPv4 entry; addresses in network byte order, ports in the tables' form.
RowEnds Ipv4Ends(uint32_t localAddr, uint32_t localPort, uint32_t remoteAddr, uint32_t remotePort,
                 uint32_t state);

}  // namespace tarvex

#pragma once
// Connection rows: what each list row shows and the record a TCP row carries.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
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

// A socket's ends. Addresses in network byte order (an IPv4 address in the first four bytes), ports
// as numbers.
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

// What the extended view adds to a row.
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

// The part of a row that only IPv6 rows and the extended view need, kept out of line so that an
// IPv4 row with the view off costs no more than its texts and its record. Shared by the copies
// of a row, so the counters that a refresh brings reach every copy shown.
struct RowSide {
    RowEnds ends;  // an IPv6 row's ends; an IPv4 row's come from its record
    std::optional<RowExtras> extras;
};

struct ConnectionRow {
    std::string remote;  // column 0
    std::string local;   // column 1
    // The row's connection. An IPv4 TCP row's record; a UDP row keeps its local end here only
    // to be found again across rebuilds, and has no record (GetRowRecord gives none), nor has
    // an IPv6 row, whose ends are in its side part alone.
    ConnectionRecord record;
    // Narrow fields: the list holds one row per socket, tens of thousands of them.
    int16_t protocol = kProtocolTcp;  // column 2: "TCP" for 1101, "UDP" otherwise
    uint8_t tcpState = 0;             // column 3: TCP state 1..12; 0 for none
    std::shared_ptr<RowSide> side;    // none for an IPv4 row while the extended view is off

    bool IsIpv6() const { return side && side->ends.family == RowEnds::kIpv6; }
    bool HasRecord() const { return protocol == kProtocolTcp && !IsIpv6(); }
    // Column 3's text: a StateNames text or empty.
    std::string_view StateText() const;
    // What the row stands for, whatever its texts say: the socket's ends as the kernel gave them.
    RowEnds Ends() const;
    // The extended view's columns; none while it is off.
    const RowExtras* Extras() const { return side && side->extras ? &*side->extras : nullptr; }
    // Gives the row these extras, leaving any copy made before with what it had.
    RowExtras& SetExtras(RowExtras extras);
};
// The list holds one row per socket, tens of thousands of them: an IPv4 row with the extended
// view off has to stay within the list's memory budget (about 0.1 MB per 1,000 rows).
static_assert(sizeof(ConnectionRow) <= 104, "an IPv4 row outgrows the list's memory budget");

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
// The number column 3 keeps for a TCP state: the state itself when it has a name, else 0.
uint8_t RowStateNumber(uint32_t state);
// A row for an IPv6 socket's ends; protocol and texts are the caller's to fill in.
ConnectionRow Ipv6EndsRow(const RowEnds& ends);

}  // namespace tarvex

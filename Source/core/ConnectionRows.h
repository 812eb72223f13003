#pragma once
// Connection rows: what each list row shows and the record a TCP row carries.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Limits.h"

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

struct ConnectionRow {
    std::string remote;      // column 0
    std::string local;       // column 1
    std::string_view state;  // column 3, a StateNames text or empty
    // The row's connection. A TCP row's record; a UDP row keeps its local end here only to be
    // found again across rebuilds, and has no record (GetRowRecord gives none).
    ConnectionRecord record;
    int protocol = kProtocolTcp;  // column 2: "TCP" for 1101, "UDP" otherwise

    bool HasRecord() const { return protocol == kProtocolTcp; }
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

}  // namespace tarvex

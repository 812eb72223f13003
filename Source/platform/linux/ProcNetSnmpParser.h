#pragma once
// Parse /proc/net/snmp

#include <optional>
#include <string_view>

#include "platform/Platform.h"

namespace tarvex {

// The groups of one /proc/net/snmp text. A group is there only when its name line and its
// value line are both complete (ended by a line feed), have as many values as names, and
// every field the program uses is a valid number; counters are read in full (64 bits).
// Fields are found by name, so older and newer layouts read alike.
struct SnmpGroups {
    std::optional<IpStatistics> ip;
    std::optional<TcpStatistics> tcp;
    std::optional<UdpStatistics> udp;
    std::optional<IcmpStatistics> icmp;
};

SnmpGroups ParseProcNetSnmp(std::string_view text);

}  // namespace tarvex

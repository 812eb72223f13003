#pragma once
// Parse /proc/net/tcp, /proc/net/udp and their IPv6 twins (tcp6, udp6)

#include <string_view>
#include <vector>

#include "platform/Platform.h"

namespace tarvex {

// Append the rows of the text to `out`. IPv6 rows are kept only when they carry IPv4-mapped
// addresses (::ffff:a.b.c.d), shown as IPv4. The header, cut and malformed lines are skipped.
void ParseProcNetTcp(std::string_view text, std::vector<TcpEntry>& out);
void ParseProcNetUdp(std::string_view text, std::vector<UdpEntry>& out);

}  // namespace tarvex

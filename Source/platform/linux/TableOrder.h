#pragma once
// The tables' order: local address, local port, remote address, remote port, as host-order
// numbers.

#include <vector>

#include "platform/Platform.h"

namespace tarvex {

// Sorts and drops exact duplicates (the IPv4 and IPv6 sources may both report a socket).
void SortTable(std::vector<TcpEntry>& entries);
void SortTable(std::vector<UdpEntry>& entries);

}  // namespace tarvex

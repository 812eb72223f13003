#pragma once
// The tables' order: local address, local port, remote address, remote port, as host-order
// numbers.

#include <vector>

#include "platform/Platform.h"

namespace tarvex {

// Sorts; every socket stays, also several that share an address and port (SO_REUSEPORT).
void SortTable(std::vector<TcpEntry>& entries);
void SortTable(std::vector<UdpEntry>& entries);

}  // namespace tarvex

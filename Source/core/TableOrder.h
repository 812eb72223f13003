#pragma once
// The tables' order: local address, local port, remote address, remote port, as host-order
// numbers.

#include <cstdint>
#include <vector>

#include "platform/Platform.h"

namespace tarvex {

// Sorts; every socket stays, also several that share an address and port (SO_REUSEPORT).
void SortTable(std::vector<TcpEntry>& entries);
void SortTable(std::vector<UdpEntry>& entries);

// An address in network byte order as a number that compares in the tables' order.
uint32_t AddressNumber(uint32_t address);

}  // namespace tarvex

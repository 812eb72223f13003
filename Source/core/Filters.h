#pragma once
// What the host and port filters, the TCP switch and the view mode let through.

#include <cstdint>

#include "core/SettingsRecord.h"

namespace tarvex {

// high 0: exactly `low`; otherwise low <= port <= high (unsigned).
bool PortInRange(uint32_t port, uint32_t low, uint32_t high);

// TCP entry tests, in the order the row builder applies them. Ports are numbers, addresses
// in network byte order.
bool TcpHostTestDrops(const SettingsRecord& s, uint32_t localAddr, uint32_t remoteAddr);
bool TcpPortTestDrops(const SettingsRecord& s, uint32_t localPort, uint32_t remotePort);
bool TcpDecisionKeeps(const SettingsRecord& s, uint32_t state);

// UDP entry tests: port first, then host.
bool UdpPortTestDrops(const SettingsRecord& s, uint32_t localPort);
bool UdpHostTestDrops(const SettingsRecord& s, uint32_t localAddr);

}  // namespace tarvex

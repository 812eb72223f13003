#pragma once
// An IPv6 address: 16 bytes in network byte order.

#include <array>
#include <cstdint>

namespace tarvex {

using Ipv6Address = std::array<uint8_t, 16>;

}  // namespace tarvex

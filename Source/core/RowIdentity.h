#pragma once
// Which connection a row stands for, so that it can be found again after a rebuild.

#include <string>

#include "core/ConnectionRows.h"

namespace tarvex {

// Protocol, family and both ends as a byte key: equal for the same socket in two rebuilds,
// different for any two sockets listed at once. The state is no part of it.
std::string IdentityKey(const ConnectionRow& row);

// Family, address bytes, then the port (high byte first): comparing two keys byte by byte
// orders the endpoints by value, IPv4 before IPv6.
std::string EndpointSortKey(int family, const std::array<uint8_t, 16>& address, uint16_t port);

}  // namespace tarvex

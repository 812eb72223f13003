#pragma once
// One TCP connection named by its two ends, IPv4 or IPv6.

#include <array>
#include <cstdint>

namespace tarvex {

struct SocketTuple {
    enum class Family : uint8_t { Ipv4, Ipv6 };

    Family family = Family::Ipv4;
    // Network byte order; an IPv4 address fills the first four bytes, the rest stay zero.
    std::array<uint8_t, 16> localAddr{};
    std::array<uint8_t, 16> remoteAddr{};
    // Port numbers as numbers (host order), unlike the tables' network-order fields.
    uint16_t localPort = 0;
    uint16_t remotePort = 0;

    bool operator==(const SocketTuple&) const = default;
};

}  // namespace tarvex

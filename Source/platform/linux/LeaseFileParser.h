#pragma once
// Parse DHCP lease files: systemd-networkd's and NetworkManager's (KEY=value lines) and
// dhclient's (lease { ... } blocks)

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvex {

// What a lease says: the address leased and the server that leased it, in network byte order.
struct DhcpLease {
    uint32_t address = 0;
    uint32_t server = 0;
};

// "ADDRESS=a.b.c.d" and "SERVER_ADDRESS=a.b.c.d" lines; nullopt unless both are there.
std::optional<DhcpLease> ParseKeyValueLease(std::string_view text);

// The last complete lease block of `interfaceName` ("interface", "fixed-address" and
// "option dhcp-server-identifier" statements); nullopt when there is none.
std::optional<DhcpLease> ParseDhclientLeases(std::string_view text, std::string_view interfaceName);

}  // namespace tarvex

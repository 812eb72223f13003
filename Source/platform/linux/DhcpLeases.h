#pragma once
// Find the DHCP server of an interface in the lease files of systemd-networkd,
// NetworkManager and dhclient

#include <cstdint>
#include <optional>
#include <string>

namespace tarvex {

// The server that leased `address` to the interface, nullopt when no lease file of the
// interface leases that address (none found, a stale one, or a configured address). Files
// are looked for under `root` ("" for the machine's own /run and /var/lib).
std::optional<uint32_t> FindDhcpServer(const std::string& root, uint32_t index,
                                       const std::string& name, uint32_t address);

}  // namespace tarvex

#pragma once
// Parse /proc/net/route

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvex {

// The first default gateway (destination and mask 0, route up, through a gateway) of the
// interface named `interfaceName`, in network byte order; nullopt when it has none. Header,
// cut and malformed lines are skipped.
std::optional<uint32_t> DefaultGatewayOf(std::string_view text, std::string_view interfaceName);

}  // namespace tarvex

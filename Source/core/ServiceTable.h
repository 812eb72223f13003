#pragma once
// The built-in table of 179 well-known ports.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tarvex {

struct ServiceEntry {
    const char* name;         // at most 15 characters
    int32_t port;             // host byte order
    const char* description;  // at most 44 characters
    const char* note;         // empty but for "kazaa"
};

inline constexpr std::size_t kServiceCount = 179;

// Ascending port order, every port once.
std::span<const ServiceEntry, kServiceCount> ServiceTable();

// The service name of a port when `serviceNames` is on and the table knows the port,
// otherwise the port's decimal text.
std::string GetServiceName(int32_t port, bool serviceNames);

}  // namespace tarvex

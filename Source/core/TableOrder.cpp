// The tables' order: local address, local port, remote address, remote port.
#include "core/TableOrder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <compare>
#include <cstddef>

#include "core/ConnectionRows.h"

namespace tarvex {
namespace {

// The order's fields packed into two numbers once per entry, with the entry's place last so
// that equal keys keep the kernel's order: a comparison is then two or three integer compares
// instead of rebuilding every field from network byte order.
struct Keyed {
    uint64_t high = 0;
    uint64_t low = 0;
    uint32_t place = 0;
    auto operator<=>(const Keyed&) const = default;
};

Keyed KeyOf(const TcpEntry& e, uint32_t place) {
    const uint64_t remote = AddressNumber(e.remoteAddr);
    return {(uint64_t{AddressNumber(e.localAddr)} << 32) |
                (uint64_t{PortNumber(e.localPort)} << 16) | (remote >> 16),
            ((remote & 0xFFFF) << 48) | (uint64_t{PortNumber(e.remotePort)} << 32) | e.state,
            place};
}

Keyed KeyOf(const UdpEntry& e, uint32_t place) {
    return {
        (uint64_t{AddressNumber(e.localAddr)} << 32) | (uint64_t{PortNumber(e.localPort)} << 16), 0,
        place};
}

template <class Entry>
void SortByKey(std::vector<Entry>& entries) {
    std::vector<Keyed> keys;
    keys.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        keys.push_back(KeyOf(entries[i], static_cast<uint32_t>(i)));
    }
    std::sort(keys.begin(), keys.end());
    std::vector<Entry> sorted;
    sorted.reserve(entries.size());
    for (const Keyed& key : keys) sorted.push_back(entries[key.place]);
    entries = std::move(sorted);
}

}  // namespace

uint32_t AddressNumber(uint32_t address) {
    // Network byte order: the first octet is the first byte in memory.
    const auto octets = std::bit_cast<std::array<unsigned char, 4>>(address);
    return (uint32_t{octets[0]} << 24) | (uint32_t{octets[1]} << 16) | (uint32_t{octets[2]} << 8) |
           uint32_t{octets[3]};
}

void SortTable(std::vector<TcpEntry>& entries) { SortByKey(entries); }
void SortTable(std::vector<UdpEntry>& entries) { SortByKey(entries); }

}  // namespace tarvex

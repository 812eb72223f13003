// The tables' order: local address, local port, remote address, remote port.
#include "core/TableOrder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <tuple>

#include "core/ConnectionRows.h"

namespace tarvex {
namespace {

auto Key(const TcpEntry& e) {
    return std::make_tuple(AddressNumber(e.localAddr), PortNumber(e.localPort),
                           AddressNumber(e.remoteAddr), PortNumber(e.remotePort), e.state);
}
auto Key(const UdpEntry& e) {
    return std::make_tuple(AddressNumber(e.localAddr), PortNumber(e.localPort));
}

template <class Entry>
void SortByKey(std::vector<Entry>& entries) {
    // Stable, so equal keys (sockets sharing a port) keep the kernel's order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return Key(a) < Key(b); });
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

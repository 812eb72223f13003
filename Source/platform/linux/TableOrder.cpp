// The tables' order: local address, local port, remote address, remote port.
#include "platform/linux/TableOrder.h"

#include <arpa/inet.h>

#include <algorithm>
#include <tuple>

namespace tarvex {
namespace {

uint32_t HostAddr(uint32_t addr) { return ntohl(addr); }
uint32_t HostPort(uint32_t port) { return ntohs(static_cast<uint16_t>(port)); }

auto Key(const TcpEntry& e) {
    return std::make_tuple(HostAddr(e.localAddr), HostPort(e.localPort), HostAddr(e.remoteAddr),
                           HostPort(e.remotePort), e.state);
}
auto Key(const UdpEntry& e) {
    return std::make_tuple(HostAddr(e.localAddr), HostPort(e.localPort));
}

template <class Entry>
void SortByKey(std::vector<Entry>& entries) {
    // Stable, so equal keys (sockets sharing a port) keep the kernel's order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return Key(a) < Key(b); });
}

}  // namespace

void SortTable(std::vector<TcpEntry>& entries) { SortByKey(entries); }
void SortTable(std::vector<UdpEntry>& entries) { SortByKey(entries); }

}  // namespace tarvex

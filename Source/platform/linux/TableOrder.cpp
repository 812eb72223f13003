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

bool Same(const TcpEntry& a, const TcpEntry& b) {
    return a.state == b.state && a.localAddr == b.localAddr && a.localPort == b.localPort &&
           a.remoteAddr == b.remoteAddr && a.remotePort == b.remotePort;
}
bool Same(const UdpEntry& a, const UdpEntry& b) {
    return a.localAddr == b.localAddr && a.localPort == b.localPort;
}

template <class Entry>
void SortUnique(std::vector<Entry>& entries) {
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return Key(a) < Key(b); });
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const Entry& a, const Entry& b) { return Same(a, b); }),
                  entries.end());
}

}  // namespace

void SortTable(std::vector<TcpEntry>& entries) { SortUnique(entries); }
void SortTable(std::vector<UdpEntry>& entries) { SortUnique(entries); }

}  // namespace tarvex

#pragma once
// Table entries compared and printed in test messages.

#include <arpa/inet.h>

#include <ostream>
#include <tuple>

#include "platform/Platform.h"

namespace tarvex {

inline auto Fields(const TcpEntry& e) {
    return std::tie(e.state, e.localAddr, e.localPort, e.remoteAddr, e.remotePort);
}
inline auto Fields(const UdpEntry& e) { return std::tie(e.localAddr, e.localPort); }

inline bool operator==(const TcpEntry& a, const TcpEntry& b) { return Fields(a) == Fields(b); }
inline bool operator==(const UdpEntry& a, const UdpEntry& b) { return Fields(a) == Fields(b); }

inline std::ostream& PrintEndpoint(std::ostream& os, uint32_t addr, uint32_t port) {
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &addr, text, sizeof(text));
    return os << text << ':' << ntohs(static_cast<uint16_t>(port));
}
inline void PrintTo(const TcpEntry& e, std::ostream* os) {
    *os << "{" << e.state << " ";
    PrintEndpoint(*os, e.localAddr, e.localPort) << " ";
    PrintEndpoint(*os, e.remoteAddr, e.remotePort) << "}";
}
inline void PrintTo(const UdpEntry& e, std::ostream* os) {
    *os << "{";
    PrintEndpoint(*os, e.localAddr, e.localPort) << "}";
}

}  // namespace tarvex

#pragma once
// Socket details as the extended read gives them, written out for tests.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "platform/Platform.h"

namespace tarvex::test {

// An IPv6 address in network byte order; a test's text that does not parse fails the test.
inline std::array<uint8_t, 16> V6(const char* text) {
    std::array<uint8_t, 16> a{};
    EXPECT_EQ(::inet_pton(AF_INET6, text, a.data()), 1) << text;
    return a;
}

// `family` 4 or 6; `state` 1..12 for TCP, 0 for UDP; `pid` 0: no holder found.
inline SocketDetail Detail(bool tcp, int family, const char* local, uint16_t localPort,
                           const char* remote, uint16_t remotePort, uint32_t state, uint64_t inode,
                           int pid = 0) {
    SocketDetail d;
    d.tcp = tcp;
    d.family = static_cast<uint8_t>(family);
    d.state = state;
    ::inet_pton(family == 6 ? AF_INET6 : AF_INET, local, d.localAddr.data());
    ::inet_pton(family == 6 ? AF_INET6 : AF_INET, remote, d.remoteAddr.data());
    d.localPort = localPort;
    d.remotePort = remotePort;
    d.inode = inode;
    d.ownerPid = pid;
    return d;
}

}  // namespace tarvex::test

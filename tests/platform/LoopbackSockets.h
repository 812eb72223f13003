/*
 * Loopback socket helpers for the platform tests, each returning a UniqueFd so the socket closes
 * when the test drops it. Bound creates a socket of any family and type bound to a literal address
 * with port 0, so the kernel picks the port; Listener adds listen on top of it. ConnectTo opens a
 * stream connection to an address and port, and Accept takes the server end from a listener. Ports
 * travel in network order as LocalPort returns them, and failures are recorded through non-fatal
 * EXPECTs so the socket is still returned.
 */
#pragma once
// Sockets a test opens on loopback: listeners, connections and bound datagram sockets.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "platform/linux/UniqueFd.h"

namespace tarvex::test {

inline UniqueFd Bound(int family, int type, const char* address) {
    UniqueFd fd(::socket(family, type | SOCK_CLOEXEC, 0));
    EXPECT_TRUE(fd.Valid());
    int rc = -1;
    if (family == AF_INET) {
        sockaddr_in in{};
        in.sin_family = AF_INET;
        ::inet_pton(AF_INET, address, &in.sin_addr);
        rc = ::bind(fd.Get(), reinterpret_cast<sockaddr*>(&in), sizeof(in));
    } else {
        sockaddr_in6 in6{};
        in6.sin6_family = AF_INET6;
        ::inet_pton(AF_INET6, address, &in6.sin6_addr);
        rc = ::bind(fd.Get(), reinterpret_cast<sockaddr*>(&in6), sizeof(in6));
    }
    EXPECT_EQ(rc, 0) << address;
    return fd;
}

// Port in network order, as the tables hold it.
inline uint32_t LocalPort(const UniqueFd& fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    ::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&address), &length);
    return address.ss_family == AF_INET ? reinterpret_cast<sockaddr_in&>(address).sin_port
                                        : reinterpret_cast<sockaddr_in6&>(address).sin6_port;
}

inline UniqueFd Listener(int family, const char* address) {
    UniqueFd fd = Bound(family, SOCK_STREAM, address);
    // A backlog of 4 covers the single pending connection a test makes before it calls Accept.
    EXPECT_EQ(::listen(fd.Get(), 4), 0);
    return fd;
}

// The connect blocks until the loopback handshake is done, so the connection is established on
// return; the port is taken in network order.
inline UniqueFd ConnectTo(int family, const char* address, uint32_t port) {
    UniqueFd fd(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    int rc = -1;
    if (family == AF_INET) {
        sockaddr_in in{};
        in.sin_family = AF_INET;
        in.sin_port = static_cast<uint16_t>(port);
        ::inet_pton(AF_INET, address, &in.sin_addr);
        rc = ::connect(fd.Get(), reinterpret_cast<sockaddr*>(&in), sizeof(in));
    } else {
        sockaddr_in6 in6{};
        in6.sin6_family = AF_INET6;
        in6.sin6_port = static_cast<uint16_t>(port);
        ::inet_pton(AF_INET6, address, &in6.sin6_addr);
        rc = ::connect(fd.Get(), reinterpret_cast<sockaddr*>(&in6), sizeof(in6));
    }
    EXPECT_EQ(rc, 0) << address;
    return fd;
}

inline UniqueFd Accept(const UniqueFd& listener) {
    // The peer address is not asked for; the returned descriptor keeps the server end of the
    // connection open.
    return UniqueFd(::accept4(listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
}

}  // namespace tarvex::test

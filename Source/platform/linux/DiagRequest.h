#pragma once
// A sock_diag request for one TCP socket named by its ends.

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/SocketTuple.h"

namespace tarvex {

struct DiagRequest {
    nlmsghdr header;
    inet_diag_req_v2 body;
};

// Names one socket among those with the same ends; kNoDiagCookie: whichever has them.
using DiagCookie = std::array<uint32_t, 2>;
inline constexpr DiagCookie kNoDiagCookie{INET_DIAG_NOCOOKIE, INET_DIAG_NOCOOKIE};

// `type`: SOCK_DIAG_BY_FAMILY to ask about the socket, SOCK_DESTROY to end it.
inline DiagRequest SocketRequest(const SocketTuple& socket, uint16_t type, uint16_t flags,
                                 uint32_t sequence, const DiagCookie& cookie = kNoDiagCookie) {
    DiagRequest request{};
    request.header.nlmsg_len = sizeof(request);
    request.header.nlmsg_type = type;
    request.header.nlmsg_flags = flags;
    request.header.nlmsg_seq = sequence;
    const bool v4 = socket.family == SocketTuple::Family::Ipv4;
    request.body.sdiag_family = v4 ? AF_INET : AF_INET6;
    request.body.sdiag_protocol = IPPROTO_TCP;
    request.body.idiag_states = ~0u;
    // The kernel finds IPv4-mapped sockets by their IPv4 ends too.
    request.body.id.idiag_sport = htons(socket.localPort);
    request.body.id.idiag_dport = htons(socket.remotePort);
    const std::size_t addressSize = v4 ? 4 : 16;
    std::memcpy(request.body.id.idiag_src, socket.localAddr.data(), addressSize);
    std::memcpy(request.body.id.idiag_dst, socket.remoteAddr.data(), addressSize);
    request.body.id.idiag_cookie[0] = cookie[0];
    request.body.id.idiag_cookie[1] = cookie[1];
    return request;
}

}  // namespace tarvex

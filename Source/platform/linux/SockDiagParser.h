#pragma once
// Parse NETLINK_SOCK_DIAG dump replies (SOCK_DIAG_BY_FAMILY with inet_diag_msg)

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/Platform.h"

namespace tarvex {

struct SockDiagBatch {
    enum class Status {
        More,   // the dump goes on in the next datagram
        Done,   // NLMSG_DONE seen
        Error,  // the kernel answered an error, or the buffer breaks the framing; see `error`
    };
    Status status = Status::More;
    int error = 0;             // errno
    bool interrupted = false;  // NLM_F_DUMP_INTR: the tables changed during the dump
};

// Where a received datagram came from and which request it must answer to be ours.
struct DiagReply {
    uint32_t senderPort;  // the kernel sends from port 0
    uint32_t sequence;    // the number of our request
};

// Append the sockets of one received datagram to `out`. IPv6 sockets are kept only when
// they carry IPv4-mapped addresses, shown as IPv4. Every length is checked before reading.
// A datagram from anyone but the kernel, and messages that answer another request, are
// passed over: they neither add sockets nor end or fail the dump.
SockDiagBatch ParseTcpDiag(std::span<const std::byte> buffer, DiagReply expected,
                           std::vector<TcpEntry>& out);
SockDiagBatch ParseUdpDiag(std::span<const std::byte> buffer, DiagReply expected,
                           std::vector<UdpEntry>& out);

// Every socket of one datagram as the extended view needs it: true IPv6 sockets too, the
// owner's uid and the inode, and for TCP the counters of an INET_DIAG_INFO attribute when one
// is there. TCP sockets in a state the table has no number for are passed over.
SockDiagBatch ParseDetailDiag(std::span<const std::byte> buffer, DiagReply expected, bool tcp,
                              std::vector<SocketDetail>& out);
// The answers to exact TCP requests with INET_DIAG_INFO, one message each: the socket with its
// counters, or an error. `answers` counts both. A socket that is gone (ENOENT) leaves the
// rest to read; any other error ends the batch.
SockDiagBatch ParseExactDetails(std::span<const std::byte> buffer, DiagReply expected,
                                std::vector<SocketDetail>& out, std::size_t& answers);
// One socket as the kernel names it in an answer to an exact request.
struct DiagSocket {
    uint8_t family = 0;                   // AF_INET or AF_INET6
    std::array<uint8_t, 16> localAddr{};  // network order; IPv4 in the first four bytes
    std::array<uint8_t, 16> remoteAddr{};
    uint16_t localPort = 0;  // host order
    uint16_t remotePort = 0;
    std::array<uint32_t, 2> cookie{};  // names this very socket in a later request

    bool operator==(const DiagSocket&) const = default;
};

// The first IPv4 or IPv6 socket of one received datagram into `found` (when it holds none yet),
// under the same checks as the dumps.
SockDiagBatch ParseDiagSocket(std::span<const std::byte> buffer, DiagReply expected,
                              std::optional<DiagSocket>& found);

}  // namespace tarvex

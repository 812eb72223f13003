// Parse NETLINK_SOCK_DIAG dump replies (SOCK_DIAG_BY_FAMILY with inet_diag_msg)
#include "platform/linux/SockDiagParser.h"

#include <errno.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/tcp.h>
#include <netinet/in.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/linux/Ipv4Mapped.h"
#include "platform/linux/TcpStates.h"

namespace tarvex {
namespace {

// A datagram may start anywhere in memory; headers are copied out, never cast in place.
template <class T>
T Load(std::span<const std::byte> bytes) {
    T value;
    std::memcpy(&value, bytes.data(), sizeof(T));
    return value;
}

struct Socket {
    unsigned linuxState;
    uint32_t localAddr;
    uint32_t localPort;
    uint32_t remoteAddr;
    uint32_t remotePort;
};

// An IPv6 socket belongs in the table when its local address is IPv4-mapped and its remote
// address is mapped too or unspecified (a listener).
bool MappedV4(const uint32_t (&words)[4], bool allowAny, uint32_t& v4) {
    const auto address = Ipv4OfMapped({words[0], words[1], words[2], words[3]}, allowAny);
    if (address) v4 = *address;
    return address.has_value();
}

bool ToSocket(const inet_diag_msg& msg, Socket& out) {
    out.linuxState = msg.idiag_state;
    out.localPort = msg.id.idiag_sport;  // already network order
    out.remotePort = msg.id.idiag_dport;
    if (msg.idiag_family == AF_INET) {
        out.localAddr = msg.id.idiag_src[0];
        out.remoteAddr = msg.id.idiag_dst[0];
        return true;
    }
    if (msg.idiag_family == AF_INET6) {
        return MappedV4(msg.id.idiag_src, false, out.localAddr) &&
               MappedV4(msg.id.idiag_dst, true, out.remoteAddr);
    }
    return false;
}

// Network-order bytes of a diag address; IPv4-mapped IPv6 addresses become IPv4.
void CopyAddress(const uint32_t (&words)[4], bool v4, std::array<uint8_t, 16>& out) {
    std::memcpy(out.data(), words, v4 ? 4 : 16);
}

bool ToDetail(const inet_diag_msg& msg, bool tcp, SocketDetail& d) {
    d.tcp = tcp;
    if (tcp) {
        d.state = TableStateOfLinux(msg.idiag_state);
        if (d.state == 0) return false;
    }
    d.localPort = ntohs(msg.id.idiag_sport);
    d.remotePort = ntohs(msg.id.idiag_dport);
    d.uid = msg.idiag_uid;
    d.inode = msg.idiag_inode;
    if (msg.idiag_family == AF_INET) {
        d.family = 4;
        CopyAddress(msg.id.idiag_src, true, d.localAddr);
        CopyAddress(msg.id.idiag_dst, true, d.remoteAddr);
        return true;
    }
    if (msg.idiag_family != AF_INET6) return false;
    uint32_t local = 0;
    uint32_t remote = 0;
    if (MappedV4(msg.id.idiag_src, false, local) && MappedV4(msg.id.idiag_dst, true, remote)) {
        d.family = 4;
        std::memcpy(d.localAddr.data(), &local, 4);
        std::memcpy(d.remoteAddr.data(), &remote, 4);
        return true;
    }
    d.family = 6;
    CopyAddress(msg.id.idiag_src, false, d.localAddr);
    CopyAddress(msg.id.idiag_dst, false, d.remoteAddr);
    return true;
}

// A field of a structure the kernel laid out in `data`, copied out of it.
template <class T>
T FieldAt(std::span<const std::byte> data, std::size_t offset) {
    T value;
    std::memcpy(&value, data.data() + offset, sizeof(T));
    return value;
}

// The counters of INET_DIAG_INFO; a kernel whose tcp_info ends before them gives none.
void ReadCounters(std::span<const std::byte> attrs, SocketDetail& d) {
    while (attrs.size() >= sizeof(rtattr)) {
        const auto attr = Load<rtattr>(attrs);
        if (attr.rta_len < sizeof(rtattr) || attr.rta_len > attrs.size()) return;
        if (attr.rta_type == INET_DIAG_INFO) {
            const auto data = attrs.subspan(RTA_LENGTH(0), attr.rta_len - RTA_LENGTH(0));
            // Only three fields of a structure of some 250 bytes are read, in place.
            constexpr std::size_t kNeeded =
                offsetof(tcp_info, tcpi_bytes_received) + sizeof(tcp_info::tcpi_bytes_received);
            if (data.size() < kNeeded) return;
            d.hasCounters = true;
            d.bytesSent = FieldAt<uint64_t>(data, offsetof(tcp_info, tcpi_bytes_acked));
            d.bytesReceived = FieldAt<uint64_t>(data, offsetof(tcp_info, tcpi_bytes_received));
            d.rttMicros = FieldAt<uint32_t>(data, offsetof(tcp_info, tcpi_rtt));
            return;
        }
        const std::size_t step = RTA_ALIGN(attr.rta_len);
        attrs = attrs.subspan(step < attrs.size() ? step : attrs.size());
    }
}

SockDiagBatch Broken() { return {SockDiagBatch::Status::Error, EBADMSG, false}; }

// The kernel reports -errno; anything else in that field is a broken message (and negating
// INT_MIN would overflow).
int ErrnoOf(int code) { return code < 0 && code >= -4095 ? -code : EBADMSG; }

// A dump ends at the first error the kernel answers.
constexpr auto kErrorEnds = [](int) { return false; };

// Walks the messages of one datagram and hands each socket's message and attributes to `fn`.
// `goOn(errno)` says whether an error answer leaves the rest of the datagram to read.
template <class Fn, class GoOn = decltype(kErrorEnds)>
SockDiagBatch Walk(std::span<const std::byte> buffer, DiagReply expected, Fn&& fn,
                   GoOn goOn = kErrorEnds) {
    SockDiagBatch batch;
    // Another process may send to our port; only the kernel answers a dump.
    if (expected.senderPort != 0) return batch;
    while (!buffer.empty()) {
        if (buffer.size() < sizeof(nlmsghdr)) return Broken();
        const auto header = Load<nlmsghdr>(buffer);
        if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > buffer.size()) {
            return Broken();
        }
        const auto payload = buffer.subspan(NLMSG_HDRLEN, header.nlmsg_len - NLMSG_HDRLEN);
        // Messages are padded to 4 bytes; the last one may end the buffer unpadded.
        const std::size_t step = NLMSG_ALIGN(header.nlmsg_len);
        const auto next = buffer.subspan(step < buffer.size() ? step : buffer.size());
        // A late reply to an earlier, abandoned request is not part of this dump.
        if (header.nlmsg_seq != expected.sequence) {
            buffer = next;
            continue;
        }
        if (header.nlmsg_flags & NLM_F_DUMP_INTR) batch.interrupted = true;

        if (header.nlmsg_type == NLMSG_DONE) {
            // A dump that failed midway says so in the int that DONE carries.
            if (payload.size() >= sizeof(int) && Load<int>(payload) < 0) {
                return {SockDiagBatch::Status::Error, ErrnoOf(Load<int>(payload)),
                        batch.interrupted};
            }
            batch.status = SockDiagBatch::Status::Done;
            return batch;
        }
        if (header.nlmsg_type == NLMSG_ERROR) {
            if (payload.size() < sizeof(int)) return Broken();
            const int error = Load<int>(payload);
            if (error != 0 && !goOn(ErrnoOf(error)))
                return {SockDiagBatch::Status::Error, ErrnoOf(error), batch.interrupted};
        } else if (header.nlmsg_type == SOCK_DIAG_BY_FAMILY ||
                   header.nlmsg_type == TCPDIAG_GETSOCK) {
            if (payload.size() < sizeof(inet_diag_msg)) return Broken();
            const std::size_t head = NLMSG_ALIGN(sizeof(inet_diag_msg));
            fn(Load<inet_diag_msg>(payload),
               payload.subspan(head < payload.size() ? head : payload.size()));
        }
        buffer = next;
    }
    return batch;
}

}  // namespace

SockDiagBatch ParseTcpDiag(std::span<const std::byte> buffer, DiagReply expected,
                           std::vector<TcpEntry>& out) {
    return Walk(buffer, expected, [&out](const inet_diag_msg& msg, std::span<const std::byte>) {
        Socket s;
        if (!ToSocket(msg, s)) return;
        const uint32_t state = TableStateOfLinux(s.linuxState);
        if (state == 0) return;
        out.push_back({state, s.localAddr, s.localPort, s.remoteAddr, s.remotePort});
    });
}

SockDiagBatch ParseUdpDiag(std::span<const std::byte> buffer, DiagReply expected,
                           std::vector<UdpEntry>& out) {
    return Walk(buffer, expected, [&out](const inet_diag_msg& msg, std::span<const std::byte>) {
        Socket s;
        if (ToSocket(msg, s)) out.push_back({s.localAddr, s.localPort});
    });
}

SockDiagBatch ParseDetailDiag(std::span<const std::byte> buffer, DiagReply expected, bool tcp,
                              std::vector<SocketDetail>& out) {
    return Walk(buffer, expected, [&](const inet_diag_msg& msg, std::span<const std::byte> attrs) {
        SocketDetail& d = out.emplace_back();
        if (!ToDetail(msg, tcp, d)) {
            out.pop_back();
            return;
        }
        if (tcp) ReadCounters(attrs, d);
    });
}

SockDiagBatch ParseExactDetails(std::span<const std::byte> buffer, DiagReply expected,
                                std::vector<SocketDetail>& out, std::size_t& answers) {
    const auto socket = [&](const inet_diag_msg& msg, std::span<const std::byte> attrs) {
        ++answers;
        SocketDetail& d = out.emplace_back();
        if (!ToDetail(msg, true, d)) {
            out.pop_back();
            return;
        }
        ReadCounters(attrs, d);
    };
    // A socket gone since the dump is answered ENOENT; the others still come.
    const auto gone = [&answers](int error) {
        ++answers;
        return error == ENOENT;
    };
    return Walk(buffer, expected, socket, gone);
}

SockDiagBatch ParseDiagSocket(std::span<const std::byte> buffer, DiagReply expected,
                              std::optional<DiagSocket>& found) {
    return Walk(buffer, expected, [&found](const inet_diag_msg& msg, std::span<const std::byte>) {
        if (found || (msg.idiag_family != AF_INET && msg.idiag_family != AF_INET6)) return;
        DiagSocket socket;
        socket.family = msg.idiag_family;
        // The kernel fills four bytes of an IPv4 address and leaves the rest zero.
        std::memcpy(socket.localAddr.data(), msg.id.idiag_src, socket.localAddr.size());
        std::memcpy(socket.remoteAddr.data(), msg.id.idiag_dst, socket.remoteAddr.size());
        if (socket.family == AF_INET) {
            std::fill(socket.localAddr.begin() + 4, socket.localAddr.end(), uint8_t{0});
            std::fill(socket.remoteAddr.begin() + 4, socket.remoteAddr.end(), uint8_t{0});
        }
        socket.localPort = ntohs(msg.id.idiag_sport);
        socket.remotePort = ntohs(msg.id.idiag_dport);
        socket.cookie = {msg.id.idiag_cookie[0], msg.id.idiag_cookie[1]};
        found = socket;
    });
}

}  // namespace tarvex

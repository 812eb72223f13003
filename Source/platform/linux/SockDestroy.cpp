// End a TCP connection over NETLINK_SOCK_DIAG (SOCK_DESTROY)
#include "platform/linux/SockDestroy.h"

#include <arpa/inet.h>
#include <errno.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <optional>
#include <span>

#include "platform/linux/DiagRequest.h"
#include "platform/linux/NetlinkSend.h"
#include "platform/linux/SockDiagParser.h"
#include "platform/linux/UniqueFd.h"

namespace tarvex {
namespace {

using Cookie = DiagCookie;

// Each request gets its own number; a reply that does not carry it is not ours.
std::atomic<uint32_t> nextSequence{1};

// A socket of our own gets nothing but the answer; a bounded number of stray datagrams is read
// past, never an endless stream.
constexpr int kMaxReads = 64;

// An address in the one form both families compare in: IPv4 as IPv4-mapped, except that the
// unspecified address is all zeros in either family.
std::array<uint8_t, 16> Comparable(bool v4, const std::array<uint8_t, 16>& address) {
    if (!v4) return address;
    std::array<uint8_t, 16> out{};
    if (address[0] == 0 && address[1] == 0 && address[2] == 0 && address[3] == 0) return out;
    out[10] = 0xff;
    out[11] = 0xff;
    std::memcpy(out.data() + 12, address.data(), 4);
    return out;
}

bool SameEnds(const SocketTuple& connection, const DiagSocket& socket) {
    const bool v4 = connection.family == SocketTuple::Family::Ipv4;
    const bool socketV4 = socket.family == AF_INET;
    return connection.localPort == socket.localPort && connection.remotePort == socket.remotePort &&
           Comparable(v4, connection.localAddr) == Comparable(socketV4, socket.localAddr) &&
           Comparable(v4, connection.remoteAddr) == Comparable(socketV4, socket.remoteAddr);
}

// One datagram into `buffer`: its length, or -errno. `sender` tells who sent it.
ssize_t Receive(int fd, std::span<std::byte> buffer, uint32_t& sender) {
    while (true) {
        sockaddr_nl from{};
        socklen_t fromLength = sizeof(from);
        const ssize_t got = ::recvfrom(fd, buffer.data(), buffer.size(), 0,
                                       reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno == EAGAIN ? -ETIMEDOUT : -errno;
        sender = from.nl_pid;
        return got;
    }
}

// The socket the kernel finds for these ends: 0 and `found`, or the errno.
int Find(int fd, const SocketTuple& connection, DiagSocket& found) {
    const uint32_t sequence = nextSequence.fetch_add(1);
    const DiagRequest request =
        SocketRequest(connection, SOCK_DIAG_BY_FAMILY, NLM_F_REQUEST, sequence, kNoDiagCookie);
    if (const int error = SendToKernel(fd, &request, sizeof(request))) return error;
    alignas(nlmsghdr) std::byte buffer[8192];
    for (int reads = 0; reads < kMaxReads; ++reads) {
        uint32_t sender = 0;
        const ssize_t got = Receive(fd, buffer, sender);
        if (got < 0) return static_cast<int>(-got);
        std::optional<DiagSocket> socket;
        const SockDiagBatch batch =
            ParseDiagSocket(std::span<const std::byte>(buffer, static_cast<std::size_t>(got)),
                            DiagReply{sender, sequence}, socket);
        if (socket) {
            found = *socket;
            return 0;
        }
        if (batch.status == SockDiagBatch::Status::Error) return batch.error ? batch.error : EIO;
        if (batch.status == SockDiagBatch::Status::Done) return ENOENT;
    }
    return ETIMEDOUT;
}

// Waits for the kernel's acknowledgement of `sequence`: 0 or the errno it reports.
int ReceiveAck(int fd, uint32_t sequence) {
    alignas(nlmsghdr) unsigned char buffer[8192];
    for (int reads = 0; reads < kMaxReads; ++reads) {
        uint32_t sender = 0;
        const ssize_t got = Receive(fd, std::as_writable_bytes(std::span(buffer)), sender);
        if (got < 0) return static_cast<int>(-got);
        if (sender != 0) continue;  // only the kernel answers
        auto length = static_cast<unsigned>(got);
        for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, length);
             header = NLMSG_NEXT(header, length)) {
            if (header->nlmsg_seq != sequence || header->nlmsg_type != NLMSG_ERROR) continue;
            if (header->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr))) return EBADMSG;
            nlmsgerr error;
            std::memcpy(&error, NLMSG_DATA(header), sizeof(error));
            if (error.error > 0 || error.error < -4095) return EBADMSG;
            return -error.error;
        }
    }
    return ETIMEDOUT;
}

int Destroy(int fd, const SocketTuple& connection, const Cookie& cookie) {
    const uint32_t sequence = nextSequence.fetch_add(1);
    const DiagRequest request =
        SocketRequest(connection, SOCK_DESTROY, NLM_F_REQUEST | NLM_F_ACK, sequence, cookie);
    if (const int error = SendToKernel(fd, &request, sizeof(request))) return error;
    return ReceiveAck(fd, sequence);
}

}  // namespace

TcpDestroyResult DestroyTcpConnection(const SocketTuple& connection) {
    using Step = TcpDestroyResult::Step;
    const UniqueFd fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!fd) return {Step::Open, errno};
    // The kernel answers at once; a bound keeps a wedged socket from holding the caller.
    const timeval timeout{2, 0};
    ::setsockopt(fd.Get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    DiagSocket found;
    if (const int error = Find(fd.Get(), connection, found)) return {Step::Find, error};
    if (!SameEnds(connection, found)) return {Step::Find, ENOENT};
    // The cookie makes the kernel end this socket or none: a connection that went meanwhile
    // is not replaced by the listener of its port.
    if (const int error = Destroy(fd.Get(), connection, found.cookie)) {
        return {Step::Destroy, error};
    }
    return {};
}

int DestroyTcpSocket(const TcpEntry& row) {
    SocketTuple connection;
    connection.family = SocketTuple::Family::Ipv4;
    std::memcpy(connection.localAddr.data(), &row.localAddr, 4);
    std::memcpy(connection.remoteAddr.data(), &row.remoteAddr, 4);
    connection.localPort = ntohs(static_cast<uint16_t>(row.localPort));
    connection.remotePort = ntohs(static_cast<uint16_t>(row.remotePort));
    return DestroyTcpConnection(connection).error;
}

}  // namespace tarvex

// End a TCP connection over NETLINK_SOCK_DIAG (SOCK_DESTROY)
#include "platform/linux/SockDestroy.h"

#include <errno.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "platform/linux/NetlinkSend.h"
#include "platform/linux/UniqueFd.h"

namespace tarvex {
namespace {

struct DestroyRequest {
    nlmsghdr header;
    inet_diag_req_v2 body;
};

// Each request gets its own number; a reply that does not carry it is not ours.
std::atomic<uint32_t> nextSequence{1};

DestroyRequest MakeRequest(const TcpEntry& row, uint32_t sequence) {
    DestroyRequest request{};
    request.header.nlmsg_len = sizeof(request);
    request.header.nlmsg_type = SOCK_DESTROY;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK;
    request.header.nlmsg_seq = sequence;
    request.body.sdiag_family = AF_INET;
    request.body.sdiag_protocol = IPPROTO_TCP;
    request.body.idiag_states = ~0u;
    // The kernel looks the socket up by these four; it finds IPv4-mapped sockets this way too.
    request.body.id.idiag_sport = static_cast<uint16_t>(row.localPort);
    request.body.id.idiag_dport = static_cast<uint16_t>(row.remotePort);
    request.body.id.idiag_src[0] = row.localAddr;
    request.body.id.idiag_dst[0] = row.remoteAddr;
    request.body.id.idiag_if = 0;
    request.body.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    request.body.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    return request;
}

// Waits for the kernel's acknowledgement of `sequence`: 0 or the errno it reports.
int ReceiveAck(int fd, uint32_t sequence) {
    alignas(nlmsghdr) unsigned char buffer[8192];
    // A socket of our own gets nothing but the answer; a bounded number of stray messages
    // is read past, never an endless stream.
    for (int reads = 0; reads < 64; ++reads) {
        sockaddr_nl sender{};
        socklen_t senderLength = sizeof(sender);
        const ssize_t got = ::recvfrom(fd, buffer, sizeof(buffer), 0,
                                       reinterpret_cast<sockaddr*>(&sender), &senderLength);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (sender.nl_pid != 0) continue;  // only the kernel answers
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

}  // namespace

int DestroyTcpSocket(const TcpEntry& row) {
    const UniqueFd fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!fd) return errno;
    // The kernel answers at once; a bound keeps a wedged socket from holding the UI.
    const timeval timeout{2, 0};
    ::setsockopt(fd.Get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    const uint32_t sequence = nextSequence.fetch_add(1);
    const DestroyRequest request = MakeRequest(row, sequence);
    if (const int error = SendToKernel(fd.Get(), &request, sizeof(request))) return error;
    const int error = ReceiveAck(fd.Get(), sequence);
    return error == EAGAIN ? ETIMEDOUT : error;
}

}  // namespace tarvex

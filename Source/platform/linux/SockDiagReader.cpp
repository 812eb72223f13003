// Read the kernel's TCP and UDP socket tables over NETLINK_SOCK_DIAG
#include "platform/linux/SockDiagReader.h"

#include <errno.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <span>

#include "platform/linux/DiagRequest.h"
#include "platform/linux/NetlinkSend.h"
#include "platform/linux/SockDiagParser.h"

namespace tarvex {
namespace {

// One datagram of a dump is far smaller; a large buffer never truncates one.
constexpr std::size_t kBufferSize = 1 << 20;
// A dump that keeps being interrupted by a busy machine is taken as it is after this.
constexpr int kAttempts = 4;
// States 1-12; a newer kernel's bound-only TCP state is asked for separately, so not here.
constexpr uint32_t kAllStates = ((1u << 13) - 1) & ~1u;

// The older TCP request: the kernel answers it for both families in one walk of its tables.
struct BothFamiliesRequest {
    nlmsghdr header;
    inet_diag_req body;
};

int SendRequest(int fd, uint32_t sequence, int family, int protocol, uint32_t states,
                uint8_t extensions) {
    if (family == AF_UNSPEC) {
        BothFamiliesRequest request{};
        request.header.nlmsg_len = sizeof(request);
        request.header.nlmsg_type = TCPDIAG_GETSOCK;
        request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
        request.header.nlmsg_seq = sequence;
        request.body.idiag_family = AF_INET;
        request.body.idiag_states = states;
        request.body.idiag_ext = extensions;
        return SendToKernel(fd, &request, sizeof(request));
    }
    DiagRequest request{};
    request.header.nlmsg_len = sizeof(request);
    request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = sequence;
    request.body.sdiag_family = static_cast<uint8_t>(family);
    request.body.sdiag_protocol = static_cast<uint8_t>(protocol);
    request.body.idiag_states = states;
    request.body.idiag_ext = extensions;
    return SendToKernel(fd, &request, sizeof(request));
}

// Exact requests sent at once: the kernel queues every answer before the send returns, and
// this many stay well inside the socket's receive buffer.
constexpr std::size_t kExactBatch = 32;

// The request for one TCP socket by its ends, with its counters.
DiagRequest CountersRequest(const SocketTuple& socket, uint32_t sequence) {
    DiagRequest request = SocketRequest(socket, SOCK_DIAG_BY_FAMILY, NLM_F_REQUEST, sequence);
    request.body.idiag_ext = static_cast<uint8_t>(1u << (INET_DIAG_INFO - 1));
    return request;
}

// One datagram into `buffer`; its length, or -errno. `senderPort` tells who sent it.
ssize_t Receive(int fd, std::byte* buffer, uint32_t& senderPort, int flags = 0) {
    while (true) {
        iovec io{buffer, kBufferSize};
        sockaddr_nl sender{};
        msghdr message{};
        message.msg_name = &sender;
        message.msg_namelen = sizeof(sender);
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        const ssize_t got = ::recvmsg(fd, &message, flags);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -errno;
        if (message.msg_flags & MSG_TRUNC) return -EMSGSIZE;
        senderPort = sender.nl_pid;
        return got;
    }
}

}  // namespace

SockDiagReader::SockDiagReader() = default;

int SockDiagReader::ReadTcp(std::vector<TcpEntry>& out) {
    return Read(IPPROTO_TCP, kAllStates, ParseTcpDiag, out);
}

int SockDiagReader::ReadUdp(std::vector<UdpEntry>& out) {
    return Read(IPPROTO_UDP, kAllStates, ParseUdpDiag, out);
}

int SockDiagReader::ReadDetails(bool tcp, bool withCounters, std::vector<SocketDetail>& out) {
    const auto parse = [tcp](std::span<const std::byte> buffer, DiagReply expected,
                             std::vector<SocketDetail>& into) {
        return ParseDetailDiag(buffer, expected, tcp, into);
    };
    extensions_ = tcp && withCounters ? static_cast<uint8_t>(1u << (INET_DIAG_INFO - 1)) : 0;
    const int error = Read(tcp ? IPPROTO_TCP : IPPROTO_UDP, kAllStates, parse, out);
    extensions_ = 0;
    return error;
}

int SockDiagReader::ReadCounters(std::span<const SocketTuple> sockets,
                                 std::vector<SocketDetail>& out) {
    out.clear();
    if (!buffer_) buffer_ = std::make_unique_for_overwrite<std::byte[]>(kBufferSize);
    if (!fd_) {
        fd_.Reset(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
        if (!fd_) return errno;
    }
    std::vector<DiagRequest> requests;
    requests.reserve(std::min(sockets.size(), kExactBatch));
    while (!sockets.empty()) {
        const auto batch = sockets.first(std::min(sockets.size(), kExactBatch));
        sockets = sockets.subspan(batch.size());
        const uint32_t sequence = ++lastSequence_;
        requests.clear();
        for (const SocketTuple& socket : batch)
            requests.push_back(CountersRequest(socket, sequence));
        if (const int error =
                SendToKernel(fd_.Get(), requests.data(), requests.size() * sizeof(DiagRequest))) {
            return error;
        }
        // Every answer is queued by now: an empty socket means none is left to come.
        std::size_t answers = 0;
        while (answers < batch.size()) {
            uint32_t senderPort = 0;
            const ssize_t got = Receive(fd_.Get(), buffer_.get(), senderPort, MSG_DONTWAIT);
            if (got == -EAGAIN) break;
            if (got <= 0) {
                fd_.Reset();
                return got < 0 ? static_cast<int>(-got) : EIO;
            }
            const SockDiagBatch parsed = ParseExactDetails(
                std::span<const std::byte>(buffer_.get(), static_cast<std::size_t>(got)),
                DiagReply{senderPort, sequence}, out, answers);
            if (parsed.status == SockDiagBatch::Status::Error) return parsed.error;
        }
    }
    return 0;
}

template <class Entry, class Parse>
int SockDiagReader::Read(int protocol, uint32_t states, Parse parse, std::vector<Entry>& out) {
    if (!buffer_) buffer_ = std::make_unique_for_overwrite<std::byte[]>(kBufferSize);

    for (int attempt = 1;; ++attempt) {
        out.clear();
        if (!fd_) {
            fd_.Reset(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
            if (!fd_) return errno;
        }
        bool interrupted = false;
        if (protocol == IPPROTO_TCP && bothFamiliesAtOnce_) {
            if (Dump(AF_UNSPEC, protocol, states, parse, out, interrupted) == 0) {
                if (!interrupted || attempt == kAttempts) return 0;
                continue;
            }
            // A kernel without the older request: one dump per family from now on.
            bothFamiliesAtOnce_ = false;
            fd_.Reset(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
            if (!fd_) return errno;
            out.clear();
            interrupted = false;
        }
        if (const int error = Dump(AF_INET, protocol, states, parse, out, interrupted)) {
            fd_.Reset();  // the socket may still hold the rest of a broken dump
            return error;
        }
        // A kernel without IPv6 refuses the second dump; the IPv4 table stands alone then.
        const std::size_t v4Count = out.size();
        if (Dump(AF_INET6, protocol, states, parse, out, interrupted) != 0) {
            fd_.Reset();
            out.erase(out.begin() + static_cast<std::ptrdiff_t>(v4Count), out.end());
        }
        if (!interrupted || attempt == kAttempts) return 0;
    }
}

template <class Entry, class Parse>
int SockDiagReader::Dump(int family, int protocol, uint32_t states, Parse parse,
                         std::vector<Entry>& out, bool& interrupted) {
    // Each request has its own number, so replies left over from an abandoned dump are told
    // apart from this one's.
    const uint32_t sequence = ++lastSequence_;
    if (const int error = SendRequest(fd_.Get(), sequence, family, protocol, states, extensions_)) {
        return error;
    }
    while (true) {
        uint32_t senderPort = 0;
        const ssize_t got = Receive(fd_.Get(), buffer_.get(), senderPort);
        if (got < 0) return static_cast<int>(-got);
        if (got == 0) return EIO;
        const SockDiagBatch batch =
            parse(std::span<const std::byte>(buffer_.get(), static_cast<std::size_t>(got)),
                  DiagReply{senderPort, sequence}, out);
        interrupted = interrupted || batch.interrupted;
        if (batch.status == SockDiagBatch::Status::Done) return 0;
        if (batch.status == SockDiagBatch::Status::Error) return batch.error ? batch.error : EIO;
    }
}

}  // namespace tarvex

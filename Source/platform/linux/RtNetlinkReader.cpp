// Ask the kernel for its links and IPv4 addresses over NETLINK_ROUTE
#include "platform/linux/RtNetlinkReader.h"

#include <errno.h>
#include <linux/if_addr.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <span>

#include "platform/linux/NetlinkSend.h"

namespace tarvex {
namespace {

// A dump datagram is at most a few pages; a larger buffer never truncates one.
constexpr std::size_t kBufferSize = 64 * 1024;
// A dump that keeps being interrupted by a busy machine is taken as it is after this.
constexpr int kAttempts = 4;

struct LinkRequest {
    nlmsghdr header;
    ifinfomsg body;
};

struct AddressRequest {
    nlmsghdr header;
    ifaddrmsg body;
};

// One datagram from the kernel into `buffer`; its length, 0 for a datagram from another
// sender (to be passed over), or -errno.
ssize_t Receive(int fd, std::byte* buffer) {
    while (true) {
        iovec io{buffer, kBufferSize};
        sockaddr_nl sender{};
        msghdr message{};
        message.msg_name = &sender;
        message.msg_namelen = sizeof(sender);
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        const ssize_t got = ::recvmsg(fd, &message, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -errno;
        if (message.msg_flags & MSG_TRUNC) return -EMSGSIZE;
        if (sender.nl_pid != 0) return 0;
        return got;
    }
}

}  // namespace

RtNetlinkReader::RtNetlinkReader() = default;

bool RtNetlinkReader::Open() {
    if (fd_) return true;
    fd_.Reset(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
    if (!fd_) return false;
    // Lets the kernel filter an address dump by link; older kernels ignore the request and
    // the parser's caller filters instead.
    const int on = 1;
    ::setsockopt(fd_.Get(), SOL_NETLINK, NETLINK_GET_STRICT_CHK, &on, sizeof(on));
    return true;
}

template <class Item, class Request, class Parse>
int RtNetlinkReader::Ask(Request& request, Parse parse, std::vector<Item>& out) {
    if (!buffer_) buffer_ = std::make_unique_for_overwrite<std::byte[]>(kBufferSize);
    for (int attempt = 1;; ++attempt) {
        out.clear();
        if (!Open()) return errno;
        request.header.nlmsg_seq = ++sequence_;
        if (const int error = SendToKernel(fd_.Get(), &request, sizeof(request))) {
            fd_.Reset();
            return error;
        }
        bool interrupted = false;
        while (true) {
            const ssize_t got = Receive(fd_.Get(), buffer_.get());
            if (got < 0) {
                fd_.Reset();  // the socket may still hold the rest of a broken answer
                return static_cast<int>(-got);
            }
            if (got == 0) continue;
            const RtNetlinkBatch batch =
                parse(std::span<const std::byte>(buffer_.get(), static_cast<std::size_t>(got)),
                      request.header.nlmsg_seq, out);
            interrupted = interrupted || batch.interrupted;
            if (batch.status == RtNetlinkBatch::Status::Done) break;
            if (batch.status == RtNetlinkBatch::Status::Error) {
                fd_.Reset();
                return batch.error ? batch.error : EIO;
            }
        }
        if (!interrupted || attempt == kAttempts) return 0;
    }
}

int RtNetlinkReader::DumpLinks(std::vector<LinkInfo>& out) {
    LinkRequest request{};
    request.header.nlmsg_len = sizeof(request);
    request.header.nlmsg_type = RTM_GETLINK;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.body.ifi_family = AF_UNSPEC;
    return Ask(request, ParseLinkBatch, out);
}

int RtNetlinkReader::GetLink(uint32_t index, LinkInfo& out) {
    LinkRequest request{};
    request.header.nlmsg_len = sizeof(request);
    request.header.nlmsg_type = RTM_GETLINK;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.body.ifi_family = AF_UNSPEC;
    request.body.ifi_index = static_cast<int>(index);
    std::vector<LinkInfo> links;
    if (const int error = Ask(request, ParseLinkBatch, links)) return error;
    if (links.empty() || links.front().index != index) return ENODEV;
    out = std::move(links.front());
    return 0;
}

int RtNetlinkReader::DumpAddresses(uint32_t index, std::vector<AddressInfo>& out) {
    AddressRequest request{};
    request.header.nlmsg_len = sizeof(request);
    request.header.nlmsg_type = RTM_GETADDR;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.body.ifa_family = AF_INET;
    request.body.ifa_index = index;
    const int error = Ask(request, ParseAddressBatch, out);
    std::erase_if(out, [index](const AddressInfo& a) { return a.index != index; });
    return error;
}

}  // namespace tarvex

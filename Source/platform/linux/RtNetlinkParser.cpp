// Parse NETLINK_ROUTE replies: links (RTM_NEWLINK) and IPv4 addresses (RTM_NEWADDR)
#include "platform/linux/RtNetlinkParser.h"

#include <errno.h>
#include <linux/if_addr.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>

#include <cstring>
#include <optional>

namespace tarvex {
namespace {

// A datagram may start anywhere in memory; structures are copied out, never cast in place.
template <class T>
T Load(std::span<const std::byte> bytes) {
    // Left uninitialized because memcpy overwrites it; every caller first checks that bytes holds
    // at least sizeof(T).
    T value;
    std::memcpy(&value, bytes.data(), sizeof(T));
    return value;
}

// Type with the nested and byte-order flag bits masked off; payload excludes the rtattr header.
struct Attribute {
    uint16_t type;
    std::span<const std::byte> payload;
};

// Calls fn(attribute) for each attribute; false when the framing is broken.
template <class Fn>
bool ForEachAttribute(std::span<const std::byte> bytes, Fn&& fn) {
    while (bytes.size() >= sizeof(rtattr)) {
        const auto header = Load<rtattr>(bytes);
        // A length shorter than the header or reaching past the buffer is broken framing.
        // Attributes already handed to fn stay handed.
        if (header.rta_len < sizeof(rtattr) || header.rta_len > bytes.size()) return false;
        fn(Attribute{static_cast<uint16_t>(header.rta_type & NLA_TYPE_MASK),
                     bytes.subspan(RTA_LENGTH(0), header.rta_len - RTA_LENGTH(0))});
        // The next attribute starts at the 4-byte-aligned length, so rta_len 5 steps 8. The last
        // attribute may lack its padding, so the step is clamped to what remains.
        const std::size_t step = RTA_ALIGN(header.rta_len);
        bytes = bytes.subspan(step < bytes.size() ? step : bytes.size());
    }
    return true;
}

// A string attribute, up to its terminator.
std::string Text(std::span<const std::byte> payload) {
    const auto* chars = reinterpret_cast<const char*>(payload.data());
    // strnlen stops at the payload's end, so a name without a terminator is still bounded.
    return std::string(chars, strnlen(chars, payload.size()));
}

// A broken nested frame is ignored here; the kind is whatever was found before the break, or
// empty.
std::string KindOf(std::span<const std::byte> linkInfo) {
    std::string kind;
    ForEachAttribute(linkInfo, [&kind](const Attribute& a) {
        if (a.type == IFLA_INFO_KIND) kind = Text(a.payload);
    });
    return kind;
}

std::optional<LinkInfo> ToLink(std::span<const std::byte> payload) {
    // The aligned ifinfomsg must be present before any attribute is looked at.
    if (payload.size() < NLMSG_ALIGN(sizeof(ifinfomsg))) return std::nullopt;
    const auto message = Load<ifinfomsg>(payload);
    LinkInfo link;
    link.index = static_cast<uint32_t>(message.ifi_index);
    link.linkType = message.ifi_type;
    // Once 64-bit statistics are seen, later 32-bit ones are skipped. 32-bit statistics seen first
    // are overwritten when the 64-bit ones arrive.
    bool have64 = false;
    const bool framed =
        ForEachAttribute(payload.subspan(NLMSG_ALIGN(sizeof(ifinfomsg))), [&](const Attribute& a) {
            if (a.type == IFLA_IFNAME) {
                link.name = Text(a.payload);
            } else if (a.type == IFLA_ADDRESS) {
                for (const std::byte b : a.payload) {
                    link.hardwareAddress.push_back(static_cast<uint8_t>(b));
                }
            } else if (a.type == IFLA_LINKINFO) {
                link.kind = KindOf(a.payload);
            } else if (a.type == IFLA_STATS64 && a.payload.size() >= sizeof(rtnl_link_stats64)) {
                const auto stats = Load<rtnl_link_stats64>(a.payload);
                link.rxBytes = stats.rx_bytes;
                link.txBytes = stats.tx_bytes;
                link.rxErrors = stats.rx_errors;
                link.txErrors = stats.tx_errors;
                have64 = true;
            } else if (a.type == IFLA_STATS && !have64 &&
                       a.payload.size() >= sizeof(rtnl_link_stats)) {
                const auto stats = Load<rtnl_link_stats>(a.payload);
                link.rxBytes = stats.rx_bytes;
                link.txBytes = stats.tx_bytes;
                link.rxErrors = stats.rx_errors;
                link.txErrors = stats.tx_errors;
            }
        });
    // A link with badly framed attributes or no name is dropped, not reported half-filled.
    if (!framed || link.name.empty()) return std::nullopt;
    return link;
}

std::optional<AddressInfo> ToAddress(std::span<const std::byte> payload) {
    if (payload.size() < NLMSG_ALIGN(sizeof(ifaddrmsg))) return std::nullopt;
    const auto message = Load<ifaddrmsg>(payload);
    // Only IPv4 with a prefix of at most 32 passes; any other family yields nothing.
    if (message.ifa_family != AF_INET || message.ifa_prefixlen > 32) return std::nullopt;
    std::optional<uint32_t> local;
    std::optional<uint32_t> address;
    const bool framed =
        ForEachAttribute(payload.subspan(NLMSG_ALIGN(sizeof(ifaddrmsg))), [&](const Attribute& a) {
            // Attributes of any other size are skipped, so Load never reads past a short payload.
            if (a.payload.size() != sizeof(uint32_t)) return;
            if (a.type == IFA_LOCAL) local = Load<uint32_t>(a.payload);
            if (a.type == IFA_ADDRESS) address = Load<uint32_t>(a.payload);
        });
    // On a point-to-point link IFA_ADDRESS is the peer; the link's own address is IFA_LOCAL.
    const auto own = local ? local : address;
    if (!framed || !own) return std::nullopt;
    // The address stays in the byte order the kernel sent.
    return AddressInfo{message.ifa_index, *own, message.ifa_prefixlen};
}

// EBADMSG marks framing the parser cannot follow; interrupted is reported false.
RtNetlinkBatch Broken() { return {RtNetlinkBatch::Status::Error, EBADMSG, false}; }

// The kernel reports -errno; anything else in that field is a broken message.
int ErrnoOf(int code) { return code < 0 && code >= -4095 ? -code : EBADMSG; }

// Walks the messages of one datagram and hands the payload of each `type` message to `fn`.
template <class Fn>
RtNetlinkBatch Walk(std::span<const std::byte> buffer, uint32_t sequence, uint16_t type, Fn&& fn) {
    // Starts as More: a datagram that ends without DONE, an error or a single reply leaves the
    // answer continuing in the next datagram.
    RtNetlinkBatch batch;
    while (!buffer.empty()) {
        if (buffer.size() < sizeof(nlmsghdr)) return Broken();
        const auto header = Load<nlmsghdr>(buffer);
        if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > buffer.size()) {
            return Broken();
        }
        // NLMSG_HDRLEN is the aligned header; the payload covers the rest of this one message.
        const auto payload = buffer.subspan(NLMSG_HDRLEN, header.nlmsg_len - NLMSG_HDRLEN);
        const std::size_t step = NLMSG_ALIGN(header.nlmsg_len);
        // The step is clamped because the last message may lack its alignment padding.
        buffer = buffer.subspan(step < buffer.size() ? step : buffer.size());
        // A foreign message is skipped only after the step, so the walk keeps its place.
        if (header.nlmsg_seq != sequence) continue;
        // Once set, the flag stays set and is returned with any later result, errors included.
        if (header.nlmsg_flags & NLM_F_DUMP_INTR) batch.interrupted = true;

        if (header.nlmsg_type == NLMSG_DONE) {
            // DONE may carry a negative error in its first int. A zero or missing int means the
            // dump ended cleanly.
            if (payload.size() >= sizeof(int) && Load<int>(payload) < 0) {
                return {RtNetlinkBatch::Status::Error, ErrnoOf(Load<int>(payload)),
                        batch.interrupted};
            }
            batch.status = RtNetlinkBatch::Status::Done;
            return batch;
        }
        if (header.nlmsg_type == NLMSG_ERROR) {
            if (payload.size() < sizeof(int)) return Broken();
            const int error = Load<int>(payload);
            // An error of 0 is an acknowledgement and ends the answer like DONE.
            if (error != 0) {
                return {RtNetlinkBatch::Status::Error, ErrnoOf(error), batch.interrupted};
            }
            batch.status = RtNetlinkBatch::Status::Done;  // an acknowledgement
            return batch;
        }
        // Messages of our sequence but another type reach no handler, yet still count for the
        // NLM_F_MULTI check below.
        if (header.nlmsg_type == type) fn(payload);
        // The one answer to a request that was not a dump.
        if (!(header.nlmsg_flags & NLM_F_MULTI)) {
            batch.status = RtNetlinkBatch::Status::Done;
            return batch;
        }
    }
    // The datagram ran out mid-answer: the status stays More.
    return batch;
}

}  // namespace

// Links that ToLink rejects are dropped silently; the status reflects only framing and kernel
// errors.
RtNetlinkBatch ParseLinkBatch(std::span<const std::byte> buffer, uint32_t sequence,
                              std::vector<LinkInfo>& out) {
    return Walk(buffer, sequence, RTM_NEWLINK, [&out](std::span<const std::byte> payload) {
        if (auto link = ToLink(payload)) out.push_back(std::move(*link));
    });
}

RtNetlinkBatch ParseAddressBatch(std::span<const std::byte> buffer, uint32_t sequence,
                                 std::vector<AddressInfo>& out) {
    // Non-IPv4 or malformed addresses are dropped here; the caller still gets the batch status.
    return Walk(buffer, sequence, RTM_NEWADDR, [&out](std::span<const std::byte> payload) {
        if (auto address = ToAddress(payload)) out.push_back(*address);
    });
}

}  // namespace tarvex

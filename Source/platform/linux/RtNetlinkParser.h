#pragma once
// Parse NETLINK_ROUTE replies: links (RTM_NEWLINK) and IPv4 addresses (RTM_NEWADDR)

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarvex {

// One link as the kernel describes it.
struct LinkInfo {
    uint32_t index = 0;
    uint16_t linkType = 0;  // ARPHRD_*
    std::string name;
    std::string kind;  // the driver's kind ("veth", "bridge", ...), empty for physical devices
    std::vector<uint8_t> hardwareAddress;
    // From the 64-bit statistics (the 32-bit ones on a kernel without them).
    uint64_t rxBytes = 0;
    uint64_t txBytes = 0;
    uint64_t rxErrors = 0;
    uint64_t txErrors = 0;
};

// One IPv4 address of a link, in network byte order.
struct AddressInfo {
    uint32_t index = 0;
    uint32_t address = 0;
    uint8_t prefixLength = 0;
};

struct RtNetlinkBatch {
    enum class Status {
        More,   // the answer goes on in the next datagram
        Done,   // NLMSG_DONE, an acknowledgement, or the one reply of a single request
        Error,  // the kernel answered an error, or the framing is broken; see `error`
    };
    Status status = Status::More;
    int error = 0;  // errno
    bool interrupted = false;
};

// Append what one received datagram holds to `out`. Messages of another sequence number than
// `sequence` are not answers to our request and are passed over. Every length is checked
// before it is read.
RtNetlinkBatch ParseLinkBatch(std::span<const std::byte> buffer, uint32_t sequence,
                              std::vector<LinkInfo>& out);
RtNetlinkBatch ParseAddressBatch(std::span<const std::byte> buffer, uint32_t sequence,
                                 std::vector<AddressInfo>& out);

}  // namespace tarvex

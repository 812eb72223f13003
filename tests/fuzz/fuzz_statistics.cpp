// Text and netlink bytes of any shape through the readers behind the statistics dialogs.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/linux/LeaseFileParser.h"
#include "platform/linux/ProcNetRouteParser.h"
#include "platform/linux/ProcNetSnmpParser.h"
#include "platform/linux/RtNetlinkParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const tarvex::SnmpGroups groups = tarvex::ParseProcNetSnmp(text);
    // MaxConn is -1 or a limit, never another negative value.
    if (groups.tcp && groups.tcp->maxConn < -1) __builtin_trap();
    tarvex::DefaultGatewayOf(text, "eth0");
    tarvex::ParseKeyValueLease(text);
    tarvex::ParseDhclientLeases(text, "eth0");

    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
    std::vector<tarvex::LinkInfo> links;
    std::vector<tarvex::AddressInfo> addresses;
    tarvex::ParseLinkBatch(bytes, 7, links);
    tarvex::ParseAddressBatch(bytes, 7, addresses);
    for (const auto& a : addresses) {
        if (a.prefixLength > 32) __builtin_trap();
    }
    // Every message is at least a netlink header long.
    if (links.size() + addresses.size() > size / 16) __builtin_trap();
    return 0;
}

// Network interfaces from the kernel: netlink for links, addresses and counters;
// /proc/net/route for the gateway; /sys/class/net for speed and wireless; lease files for
// the DHCP server
#include "platform/linux/AdapterReader.h"

#include <arpa/inet.h>
#include <linux/if_arp.h>
#include <sys/stat.h>

#include <charconv>
#include <utility>

#include "platform/linux/DhcpLeases.h"
#include "platform/linux/FileText.h"
#include "platform/linux/ProcNetRouteParser.h"

namespace tarvex {

namespace {

// Any stat failure counts as absent, including a permission error.
bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Names come from the kernel, but a path is built from them: never leave the folder.
bool UsableInPath(const std::string& name) {
    // Rejecting empty, dot names and slashes keeps a built path such as
    // /sys/class/net/<name>/speed inside the class/net folder.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The mask of a prefix length, in network byte order.
uint32_t MaskOf(uint8_t prefixLength) {
    // The 0 case is separate because shifting a 32-bit value by 32 is undefined. For prefix 24: ~0
    // << 8 gives 0xFFFFFF00, which htonl turns into network order.
    const uint32_t host = prefixLength == 0 ? 0 : ~uint32_t{0} << (32 - prefixLength);
    return htonl(host);
}

}  // namespace

uint32_t InterfaceTypeOf(uint16_t linkType, bool wireless) {
    switch (linkType) {
        case ARPHRD_ETHER:
        case ARPHRD_EETHER:
            // Wireless cards report an Ethernet link type, so the sysfs check is what tells them
            // apart.
            return wireless ? if_type::Ieee80211 : if_type::Ethernet;
        case ARPHRD_IEEE802_TR:
            return if_type::TokenRing;
        case ARPHRD_FDDI:
            return if_type::Fddi;
        case ARPHRD_PPP:
            return if_type::Ppp;
        case ARPHRD_LOOPBACK:
            return if_type::Loopback;
        case ARPHRD_SLIP:
        case ARPHRD_CSLIP:
        case ARPHRD_SLIP6:
        case ARPHRD_CSLIP6:
            return if_type::Slip;
        case ARPHRD_IEEE80211:
        case ARPHRD_IEEE80211_PRISM:
        case ARPHRD_IEEE80211_RADIOTAP:
            return if_type::Ieee80211;
        case ARPHRD_TUNNEL:
        case ARPHRD_TUNNEL6:
        case ARPHRD_SIT:
        case ARPHRD_IPGRE:
        case ARPHRD_IP6GRE:
        // ARPHRD_NONE is the link type of tun devices, hence Tunnel.
        case ARPHRD_NONE:
            return if_type::Tunnel;
        default:
            return if_type::Other;
    }
}

std::optional<uint64_t> SpeedOfText(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    uint64_t megabits = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), megabits);
    // Unknown speeds read -1 (or 4294967295 from older kernels), which never parse or are
    // beyond any real link.
    constexpr uint64_t kFastest = 100'000'000;  // megabits: 100 Pbit/s
    if (error != std::errc() || end != text.data() + text.size() || megabits == 0 ||
        megabits >= kFastest) {
        return std::nullopt;
    }
    return megabits * 1'000'000;
}

// Only the list's first address is used, and its prefix length is turned into a mask.
std::optional<AddressWithMask> FirstAddress(const std::vector<AddressInfo>& addresses) {
    if (addresses.empty()) return std::nullopt;
    return AddressWithMask{addresses.front().address, MaskOf(addresses.front().prefixLength)};
}

AdapterReader::AdapterReader(AdapterRoots roots) : roots_(std::move(roots)) {}

// Returns nullopt when netlink fails, which is distinct from an empty list of interfaces.
std::optional<std::vector<AdapterListEntry>> AdapterReader::ReadList() {
    std::vector<LinkInfo> links;
    if (netlink_.DumpLinks(links) != 0) return std::nullopt;
    std::vector<AdapterListEntry> list;
    list.reserve(links.size());
    for (LinkInfo& link : links) list.push_back({link.index, std::move(link.name)});
    return list;
}

std::optional<AdapterRecord> AdapterReader::Read(uint32_t index) {
    LinkInfo link;
    if (netlink_.GetLink(index, link) != 0) return std::nullopt;
    // The address dump refills addresses_, whose storage is reused across calls.
    if (netlink_.DumpAddresses(index, addresses_) != 0) return std::nullopt;

    AdapterRecord record;
    record.index = link.index;
    record.type = InterfaceTypeOf(link.linkType, IsWireless(link.name));
    record.hardwareAddress = std::move(link.hardwareAddress);
    record.firstAddress = FirstAddress(addresses_);
    record.gateway = Gateway(link.name);
    if (record.firstAddress) {
        // The DHCP server lookup needs the interface's address, so it runs only when one exists.
        record.dhcpServer =
            FindDhcpServer(roots_.leases, index, link.name, record.firstAddress->address);
    }
    record.speedBitsPerSecond = Speed(link.name);
    record.inErrors = link.rxErrors;
    record.outErrors = link.txErrors;
    record.inOctets = link.rxBytes;
    record.outOctets = link.txBytes;
    // The name is moved out last because IsWireless, Gateway and Speed above still read it.
    record.description = std::move(link.name);
    return record;
}

bool AdapterReader::IsWireless(const std::string& name) const {
    if (!UsableInPath(name)) return false;
    const std::string folder = roots_.sys + "/class/net/" + name;
    // Either entry under the interface's sysfs folder counts as wireless.
    return Exists(folder + "/wireless") || Exists(folder + "/phy80211");
}

std::optional<uint64_t> AdapterReader::Speed(const std::string& name) const {
    if (!UsableInPath(name)) return std::nullopt;
    std::string text;
    if (ReadFileText(roots_.sys + "/class/net/" + name + "/speed", text) != 0) return std::nullopt;
    return SpeedOfText(text);
}

std::optional<uint32_t> AdapterReader::Gateway(const std::string& name) const {
    std::string text;
    // /proc/net/route is read again on each call; the name is only matched against the table, not
    // put into a path, so it needs no UsableInPath check.
    if (ReadFileText(roots_.proc + "/net/route", text) != 0) return std::nullopt;
    return DefaultGatewayOf(text, name);
}

}  // namespace tarvex

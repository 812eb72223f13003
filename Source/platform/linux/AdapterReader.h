#pragma once
// Network interfaces from the kernel: netlink for links, addresses and counters;
// /proc/net/route for the gateway; /sys/class/net for speed and wireless; lease files for
// the DHCP server

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"
#include "platform/linux/RtNetlinkReader.h"

namespace tarvex {

struct AdapterRoots {
    std::string proc = "/proc";
    std::string sys = "/sys";
    std::string leases;  // "" for the machine's /run and /var/lib
};

// The interface kind of a link type (ARPHRD_*). Ethernet-framed links (wired cards, bridges,
// bonds, VLANs, veth, tap) are Ethernet unless `wireless`; wireless links are IEEE 802.11;
// IP-in-IP, GRE, SIT and tun devices are tunnels; kinds without a number of their own are
// Other.
uint32_t InterfaceTypeOf(uint16_t linkType, bool wireless);

// The speed file's text (megabits per second) in bits per second; nullopt for none, unknown
// (-1) or malformed.
std::optional<uint64_t> SpeedOfText(std::string_view text);

// The first address of the list with its mask.
std::optional<AddressWithMask> FirstAddress(const std::vector<AddressInfo>& addresses);

class AdapterReader {
  public:
    explicit AdapterReader(AdapterRoots roots);

    std::optional<std::vector<AdapterListEntry>> ReadList();
    std::optional<AdapterRecord> Read(uint32_t index);

  private:
    bool IsWireless(const std::string& name) const;
    std::optional<uint64_t> Speed(const std::string& name) const;
    std::optional<uint32_t> Gateway(const std::string& name) const;

    AdapterRoots roots_;
    RtNetlinkReader netlink_;
    std::vector<AddressInfo> addresses_;  // kept: its room is reused every refresh
};

}  // namespace tarvex

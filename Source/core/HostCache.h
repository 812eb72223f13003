#pragma once
// The cache of 128 resolved hosts; slot 0 is always the loopback address, "localhost". IPv4
// hosts are the cache the program shows; IPv6 hosts keep a second table of the same shape and
// rules, so a host with names in both families has its name in each.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/Limits.h"
#include "platform/Ipv6Address.h"

namespace tarvex {

template <typename Address>
struct HostEntry {
    Address address{};      // network byte order; all zero while empty
    std::string hostName;   // at most 127 bytes
    std::string webServer;  // at most 127 bytes
};

using HostCacheEntry = HostEntry<uint32_t>;

template <typename Address>
class HostTable {
  public:
    static constexpr int kSlots = 128;
    static constexpr std::size_t kMaxText = kHostTextMax;

    HostTable() { Init(); }

    void Init();
    // False when nothing was stored: an address never cached, or a name some slot holds.
    bool Add(const Address& address, std::string_view name);
    // nullptr for the unspecified and all-ones addresses and for addresses no slot holds.
    const std::string* NameOf(const Address& address) const;
    // nullopt for the unspecified and all-ones addresses; "-" when unknown or the banner is
    // shorter than 2.
    std::optional<std::string> WebServerOf(const Address& address) const;
    // The unspecified address when no slot has that name.
    Address AddressOf(std::string_view name) const;
    void SetWebServer(const Address& address, std::string_view banner);

    // Slots 0 .. NextSlot()-1 are what the cache viewer shows.
    int NextSlot() const { return next_; }
    const HostEntry<Address>& Slot(int index) const {
        return slots_[static_cast<std::size_t>(index)];
    }

  private:
    // The lowest slot holding `address`, or -1.
    int SlotOf(const Address& address) const;

    std::array<HostEntry<Address>, kSlots> slots_;
    // The slots' addresses side by side: every row of a rebuild searches them.
    std::array<Address, kSlots> addresses_{};
    int next_ = 0;
};

extern template class HostTable<uint32_t>;
extern template class HostTable<Ipv6Address>;

class HostCache : public HostTable<uint32_t> {
  public:
    HostCache() = default;

    // Both tables back to their first state.
    void Init() {
        HostTable<uint32_t>::Init();
        ipv6_.Init();
    }

    HostTable<Ipv6Address>& Ipv6() { return ipv6_; }
    const HostTable<Ipv6Address>& Ipv6() const { return ipv6_; }

  private:
    HostTable<Ipv6Address> ipv6_;
};

}  // namespace tarvex

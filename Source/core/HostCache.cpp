/*
 * Keeps a fixed table of slots that map an address to a host name, with an optional web-server
 * banner per slot, for IPv4 and IPv6 alike. Init empties the table and puts the loopback address
 * in slot 0 as "localhost". Add fills the slots in turn, and once they are full it reuses them
 * from slot 1, so slot 0 is never overwritten. A parallel array of addresses is kept in step with
 * the slots, and lookups by address scan that array. Addresses that are all zeros or all ones are
 * never stored or matched.
 */
#include "core/HostCache.h"

#include <algorithm>
#include <bit>

#include "core/Utf8.h"

namespace tarvex {
namespace {

// The loopback bytes as they lie in memory, matching how IPv4 addresses are compared here.
constexpr uint32_t kLocalhost = std::bit_cast<uint32_t>(std::array<uint8_t, 4>{127, 0, 0, 1});
constexpr Ipv6Address kLocalhost6 = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

// The argument only picks the overload, so each family gets its own loopback address.
uint32_t Loopback(uint32_t) { return kLocalhost; }
Ipv6Address Loopback(const Ipv6Address&) { return kLocalhost6; }

// Neither the unspecified address nor all bits set is ever cached or matched.
bool Cacheable(uint32_t address) { return address != 0 && address != 0xFFFFFFFFu; }
bool Cacheable(const Ipv6Address& address) {
    const bool zero = std::all_of(address.begin(), address.end(), [](uint8_t b) { return b == 0; });
    const bool ones =
        std::all_of(address.begin(), address.end(), [](uint8_t b) { return b == 0xFF; });
    return !zero && !ones;
}

// A text cut to the field's size.
std::string FitField(std::string_view text) { return std::string(Utf8Prefix(text, kHostTextMax)); }

}  // namespace

// next_ starts at 0 so localhost lands in slot 0 and the first Add after it in slot 1.
template <typename Address>
void HostTable<Address>::Init() {
    slots_.fill(HostEntry<Address>{});
    addresses_.fill(Address{});
    next_ = 0;
    Add(Loopback(Address{}), "localhost");
}

// Returns false for an address that cannot be cached, or when any slot already holds the same cut
// name, even under another address. Names are compared after cutting, so two long names with the
// same first kHostTextMax bytes count as one. A full table wraps to slot 1 before this check.
template <typename Address>
bool HostTable<Address>::Add(const Address& address, std::string_view name) {
    if (!Cacheable(address)) return false;
    // Slot 0 keeps localhost: a full cache reuses slots 1 to 127, oldest first.
    if (next_ == kSlots) next_ = 1;
    std::string fitted = FitField(name);
    bool known = std::any_of(slots_.begin(), slots_.end(),
                             [&](const HostEntry<Address>& e) { return e.hostName == fitted; });
    if (known) return false;
    // The address is written to both arrays so SlotOf stays in step. The banner is cleared so
    // nothing from the slot's previous owner carries over.
    HostEntry<Address>& slot = slots_[static_cast<std::size_t>(next_)];
    slot.address = address;
    addresses_[static_cast<std::size_t>(next_)] = address;
    slot.hostName = std::move(fitted);
    slot.webServer.clear();
    ++next_;
    return true;
}

// Returns the first slot whose address matches, or -1 when none does.
template <typename Address>
int HostTable<Address>::SlotOf(const Address& address) const {
    const auto it = std::find(addresses_.begin(), addresses_.end(), address);
    return it == addresses_.end() ? -1 : static_cast<int>(it - addresses_.begin());
}

template <typename Address>
const std::string* HostTable<Address>::NameOf(const Address& address) const {
    if (!Cacheable(address)) return nullptr;
    const int slot = SlotOf(address);
    return slot < 0 ? nullptr : &slots_[static_cast<std::size_t>(slot)].hostName;
}

// Gives "-" when the address has no slot or its banner is shorter than two characters. No value is
// given only for an address that cannot be cached.
template <typename Address>
std::optional<std::string> HostTable<Address>::WebServerOf(const Address& address) const {
    if (!Cacheable(address)) return std::nullopt;
    const int slot = SlotOf(address);
    if (slot < 0) return "-";
    const std::string& banner = slots_[static_cast<std::size_t>(slot)].webServer;
    if (Utf8CharacterCount(banner) < 2) return "-";
    return banner;
}

// Returns the first slot's address with exactly this name, or a value-initialized Address when
// none matches.
template <typename Address>
Address HostTable<Address>::AddressOf(std::string_view name) const {
    auto it = std::find_if(slots_.begin(), slots_.end(),
                           [&](const HostEntry<Address>& e) { return e.hostName == name; });
    return it == slots_.end() ? Address{} : it->address;
}

// Only an address already cached takes a banner. The banner is cut to the same size as names.
template <typename Address>
void HostTable<Address>::SetWebServer(const Address& address, std::string_view banner) {
    if (!Cacheable(address)) return;
    const int slot = SlotOf(address);
    if (slot >= 0) slots_[static_cast<std::size_t>(slot)].webServer = FitField(banner);
}

// The members are defined only in this file, so both address types are instantiated here.
template class HostTable<uint32_t>;
template class HostTable<Ipv6Address>;

}  // namespace tarvex

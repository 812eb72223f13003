/*
 * Implements the three lookup tables for any address type. The pending table is a vector of slots
 * sized by Create and reused in place. The failed and unrecorded tables are fixed arrays whose
 * first count_ entries are live.
 */
#include "core/LookupTables.h"

#include <algorithm>

namespace tarvex {

template <typename Address>
void PendingTable<Address>::Create(int32_t maxLookups) {
    // A stored record may hold anything: the table is never sized from it unchecked.
    slots_.assign(static_cast<std::size_t>(std::clamp<int32_t>(maxLookups, 0, kMaxSlots)), Slot{});
    inUse_ = 0;
}

template <typename Address>
void PendingTable<Address>::Add(LookupHandle handle, const Address& address) {
    const auto free =
        std::find_if(slots_.begin(), slots_.end(), [](const Slot& s) { return !s.inUse; });
    if (free == slots_.end()) return;
    *free = Slot{true, address, handle};
    ++inUse_;
}

template <typename Address>
bool PendingTable<Address>::Contains(const Address& address) const {
    return std::any_of(slots_.begin(), slots_.end(),
                       [&address](const Slot& s) { return s.inUse && s.address == address; });
}

template <typename Address>
Address PendingTable<Address>::Take(LookupHandle handle) {
    const auto it = std::find_if(slots_.begin(), slots_.end(),
                                 [handle](const Slot& s) { return s.inUse && s.handle == handle; });
    // The engine never asks for the all-zero address, so this zero return cannot be mistaken for a
    // stored address.
    if (it == slots_.end()) return Address{};
    const Address address = it->address;
    it->inUse = false;
    it->handle = 0;
    --inUse_;
    return address;
}

template <typename Address>
void FailedTable<Address>::Add(const Address& address) {
    // The 129th failure empties the list without being kept, so the list then refills from empty.
    if (count_ == kCapacity) {
        count_ = 0;
        return;
    }
    addresses_[static_cast<std::size_t>(count_++)] = address;
}

template <typename Address>
bool FailedTable<Address>::Contains(const Address& address) const {
    // Entries past count_ stay in the array but are never searched, so they never match.
    const auto end = addresses_.begin() + count_;
    return std::find(addresses_.begin(), end, address) != end;
}

template <typename Address>
bool UnrecordedTable<Address>::Add(LookupHandle handle, const Address& address, bool announced) {
    if (Full()) return false;
    entries_[static_cast<std::size_t>(count_++)] = Entry{handle, address, announced};
    return true;
}

template <typename Address>
bool UnrecordedTable<Address>::Contains(const Address& address) const {
    const auto end = entries_.begin() + count_;
    return std::any_of(entries_.begin(), end,
                       [&address](const Entry& e) { return e.address == address; });
}

template <typename Address>
std::optional<typename UnrecordedTable<Address>::Entry> UnrecordedTable<Address>::Take(
    LookupHandle handle) {
    const auto end = entries_.begin() + count_;
    const auto it = std::find_if(entries_.begin(), end,
                                 [handle](const Entry& e) { return e.handle == handle; });
    if (it == end) return std::nullopt;
    const Entry taken = *it;
    // The last entry fills the gap: the order means nothing.
    *it = entries_[static_cast<std::size_t>(--count_)];
    return taken;
}

template <typename Address>
void UnrecordedTable<Address>::ForgetBackground() {
    // remove_if keeps the user's entries at the front in their relative order, and count_ then
    // marks where they end.
    const auto end = std::remove_if(entries_.begin(), entries_.begin() + count_,
                                    [](const Entry& e) { return !e.announced; });
    count_ = static_cast<int>(end - entries_.begin());
}

// The member definitions exist only here, so these lines are what let other files link against the
// IPv4 and IPv6 tables.
template class PendingTable<uint32_t>;
template class PendingTable<Ipv6Address>;
template class FailedTable<uint32_t>;
template class FailedTable<Ipv6Address>;
template class UnrecordedTable<uint32_t>;
template class UnrecordedTable<Ipv6Address>;

}  // namespace tarvex

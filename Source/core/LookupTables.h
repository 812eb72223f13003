#pragma once
// The background lookups in flight (`PendingLookups`) and the addresses whose background
// lookup failed (`FailedLookups`): fixed tables searched front to back. IPv6 lookups keep a
// pair of their own with the same rules.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Ipv6Address.h"

namespace tarvex {

// A lookup's handle as the resolver gave it; 0 is no lookup.
using LookupHandle = uint32_t;

template <typename Address>
class PendingTable {
  public:
    // The most slots a table gets, whatever `maxLookups` says.
    static constexpr int kMaxSlots = 20;

    // A fresh table of `maxLookups` slots (clamped to 0..kMaxSlots), all free.
    void Create(int32_t maxLookups);
    // Takes the lowest free slot; records nothing when every slot is in use.
    void Add(LookupHandle handle, const Address& address);
    bool Contains(const Address& address) const;
    // Frees the slot holding `handle` and gives its address; the unspecified address (all
    // zero) when no slot holds it.
    Address Take(LookupHandle handle);

    int Slots() const { return static_cast<int>(slots_.size()); }
    int InUse() const { return inUse_; }

  private:
    struct Slot {
        bool inUse = false;
        Address address{};
        LookupHandle handle = 0;
    };
    std::vector<Slot> slots_;
    int inUse_ = 0;
};

template <typename Address>
class FailedTable {
  public:
    static constexpr int kCapacity = 128;

    // Appends while there is room; a full list is emptied instead and `address` not kept.
    void Add(const Address& address);
    bool Contains(const Address& address) const;
    void Empty() { count_ = 0; }
    int Count() const { return count_; }

  private:
    std::array<Address, kCapacity> addresses_{};
    int count_ = 0;
};

// Lookups under way that the pending table does not hold: background ones started while every
// slot was in use, and the ones the user asked for. Knowing them, their completions are
// neither unknown handles nor lost failures.
template <typename Address>
class UnrecordedTable {
  public:
    static constexpr int kCapacity = 128;

    struct Entry {
        LookupHandle handle = 0;
        Address address{};
        bool announced = false;  // the user asked for it
    };

    // False when the table is full: nothing is kept.
    bool Add(LookupHandle handle, const Address& address, bool announced);
    bool Contains(const Address& address) const;
    // Removes and gives the entry of `handle`; nullopt when none holds it.
    std::optional<Entry> Take(LookupHandle handle);
    // Drops the background entries; the user's stay.
    void ForgetBackground();
    int Count() const { return count_; }
    bool Full() const { return count_ == kCapacity; }

  private:
    // Entries 0 .. count_-1 are in use, in no particular order.
    std::array<Entry, kCapacity> entries_{};
    int count_ = 0;
};

extern template class PendingTable<uint32_t>;
extern template class PendingTable<Ipv6Address>;
extern template class FailedTable<uint32_t>;
extern template class FailedTable<Ipv6Address>;
extern template class UnrecordedTable<uint32_t>;
extern template class UnrecordedTable<Ipv6Address>;

using PendingLookups = PendingTable<uint32_t>;
using FailedLookups = FailedTable<uint32_t>;

}  // namespace tarvex

#pragma once
// The background lookups in flight (`PendingLookups`) and the addresses whose background
// lookup failed (`FailedLookups`): fixed tables searched front to back.

#include <cstdint>
#include <vector>

namespace tarvex {

// A lookup's handle as the resolver gave it; 0 is no lookup.
using LookupHandle = uint32_t;

class PendingLookups {
  public:
    // The most slots a table gets, whatever `maxLookups` says.
    static constexpr int kMaxSlots = 20;

    // A fresh table of `maxLookups` slots (clamped to 0..kMaxSlots), all free.
    void Create(int32_t maxLookups);
    // Takes the lowest free slot; records nothing when every slot is in use.
    void Add(LookupHandle handle, uint32_t address);
    bool Contains(uint32_t address) const;
    // Frees the slot holding `handle` and gives its address; 0 when no slot holds it.
    uint32_t Take(LookupHandle handle);

    int Slots() const { return static_cast<int>(slots_.size()); }
    int InUse() const { return inUse_; }

  private:
    struct Slot {
        bool inUse = false;
        uint32_t address = 0;
        LookupHandle handle = 0;
    };
    std::vector<Slot> slots_;
    int inUse_ = 0;
};

class FailedLookups {
  public:
    static constexpr int kCapacity = 128;

    // Appends while there is room; a full list is emptied instead and `address` not kept.
    void Add(uint32_t address);
    bool Contains(uint32_t address) const;
    void Empty() { count_ = 0; }
    int Count() const { return count_; }

  private:
    uint32_t addresses_[kCapacity] = {};
    int count_ = 0;
};

}  // namespace tarvex

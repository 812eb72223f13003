#include "core/LookupTables.h"

#include <algorithm>

namespace tarvex {

void PendingLookups::Create(int32_t maxLookups) {
    // A stored record may hold anything: the table is never sized from it unchecked.
    slots_.assign(static_cast<std::size_t>(std::clamp<int32_t>(maxLookups, 0, kMaxSlots)), Slot{});
    inUse_ = 0;
}

void PendingLookups::Add(LookupHandle handle, uint32_t address) {
    const auto free =
        std::find_if(slots_.begin(), slots_.end(), [](const Slot& s) { return !s.inUse; });
    if (free == slots_.end()) return;
    *free = Slot{true, address, handle};
    ++inUse_;
}

bool PendingLookups::Contains(uint32_t address) const {
    return std::any_of(slots_.begin(), slots_.end(),
                       [address](const Slot& s) { return s.inUse && s.address == address; });
}

uint32_t PendingLookups::Take(LookupHandle handle) {
    const auto it = std::find_if(slots_.begin(), slots_.end(),
                                 [handle](const Slot& s) { return s.inUse && s.handle == handle; });
    if (it == slots_.end()) return 0;
    const uint32_t address = it->address;
    it->inUse = false;
    it->handle = 0;
    --inUse_;
    return address;
}

void FailedLookups::Add(uint32_t address) {
    if (count_ == kCapacity) {
        count_ = 0;
        return;
    }
    addresses_[count_++] = address;
}

bool FailedLookups::Contains(uint32_t address) const {
    return std::find(addresses_, addresses_ + count_, address) != addresses_ + count_;
}

}  // namespace tarvex

#pragma once
// The cache of 128 resolved hosts; slot 0 is always 127.0.0.1 "localhost".

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/Limits.h"

namespace tarvex {

struct HostCacheEntry {
    uint32_t address = 0;   // network byte order; 0 while empty
    std::string hostName;   // at most 127 bytes
    std::string webServer;  // at most 127 bytes
};

class HostCache {
  public:
    static constexpr int kSlots = 128;
    static constexpr std::size_t kMaxText = kHostTextMax;

    HostCache() { Init(); }

    void Init();
    void Add(uint32_t address, std::string_view name);
    // nullptr for 0, all ones and addresses no slot holds.
    const std::string* NameOf(uint32_t address) const;
    // nullopt for 0 and all ones; "-" when unknown or the banner is shorter than 2.
    std::optional<std::string> WebServerOf(uint32_t address) const;
    // 0 when no slot has that name.
    uint32_t AddressOf(std::string_view name) const;
    void SetWebServer(uint32_t address, std::string_view banner);

    // Slots 0 .. NextSlot()-1 are what the cache viewer shows.
    int NextSlot() const { return next_; }
    const HostCacheEntry& Slot(int index) const { return slots_[static_cast<std::size_t>(index)]; }

  private:
    // The lowest slot holding `address`, or -1.
    int SlotOf(uint32_t address) const;

    std::array<HostCacheEntry, kSlots> slots_;
    // The slots' addresses side by side: every row of a rebuild searches them.
    std::array<uint32_t, kSlots> addresses_{};
    int next_ = 0;
};

}  // namespace tarvex

#include "core/HostCache.h"

#include <algorithm>
#include <bit>

#include "core/Utf8.h"

namespace tarvex {
namespace {

constexpr uint32_t kLocalhost = std::bit_cast<uint32_t>(std::array<uint8_t, 4>{127, 0, 0, 1});
constexpr uint32_t kAllOnes = 0xFFFFFFFFu;

bool Cacheable(uint32_t address) { return address != 0 && address != kAllOnes; }

// A text cut to the field's size.
std::string FitField(std::string_view text) {
    return std::string(Utf8Prefix(text, HostCache::kMaxText));
}

}  // namespace

void HostCache::Init() {
    slots_.fill(HostCacheEntry{});
    addresses_.fill(0);
    next_ = 0;
    Add(kLocalhost, "localhost");
}

void HostCache::Add(uint32_t address, std::string_view name) {
    if (!Cacheable(address)) return;
    // Slot 0 keeps localhost: a full cache reuses slots 1 to 127, oldest first.
    if (next_ == kSlots) next_ = 1;
    std::string fitted = FitField(name);
    bool known = std::any_of(slots_.begin(), slots_.end(),
                             [&](const HostCacheEntry& e) { return e.hostName == fitted; });
    if (known) return;
    HostCacheEntry& slot = slots_[static_cast<std::size_t>(next_)];
    slot.address = address;
    addresses_[static_cast<std::size_t>(next_)] = address;
    slot.hostName = std::move(fitted);
    slot.webServer.clear();
    ++next_;
}

int HostCache::SlotOf(uint32_t address) const {
    const auto it = std::find(addresses_.begin(), addresses_.end(), address);
    return it == addresses_.end() ? -1 : static_cast<int>(it - addresses_.begin());
}

const std::string* HostCache::NameOf(uint32_t address) const {
    if (!Cacheable(address)) return nullptr;
    const int slot = SlotOf(address);
    return slot < 0 ? nullptr : &slots_[static_cast<std::size_t>(slot)].hostName;
}

std::optional<std::string> HostCache::WebServerOf(uint32_t address) const {
    if (!Cacheable(address)) return std::nullopt;
    const int slot = SlotOf(address);
    if (slot < 0) return "-";
    const std::string& banner = slots_[static_cast<std::size_t>(slot)].webServer;
    if (Utf8CharacterCount(banner) < 2) return "-";
    return banner;
}

uint32_t HostCache::AddressOf(std::string_view name) const {
    auto it = std::find_if(slots_.begin(), slots_.end(),
                           [&](const HostCacheEntry& e) { return e.hostName == name; });
    return it == slots_.end() ? 0 : it->address;
}

void HostCache::SetWebServer(uint32_t address, std::string_view banner) {
    if (!Cacheable(address)) return;
    const int slot = SlotOf(address);
    if (slot >= 0) slots_[static_cast<std::size_t>(slot)].webServer = FitField(banner);
}

}  // namespace tarvex

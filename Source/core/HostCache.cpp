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
    slot.hostName = std::move(fitted);
    slot.webServer.clear();
    ++next_;
}

const std::string* HostCache::NameOf(uint32_t address) const {
    if (!Cacheable(address)) return nullptr;
    auto it = std::find_if(slots_.begin(), slots_.end(),
                           [&](const HostCacheEntry& e) { return e.address == address; });
    return it == slots_.end() ? nullptr : &it->hostName;
}

std::optional<std::string> HostCache::WebServerOf(uint32_t address) const {
    if (!Cacheable(address)) return std::nullopt;
    auto it = std::find_if(slots_.begin(), slots_.end(),
                           [&](const HostCacheEntry& e) { return e.address == address; });
    if (it == slots_.end() || Utf8CharacterCount(it->webServer) < 2) return "-";
    return it->webServer;
}

uint32_t HostCache::AddressOf(std::string_view name) const {
    auto it = std::find_if(slots_.begin(), slots_.end(),
                           [&](const HostCacheEntry& e) { return e.hostName == name; });
    return it == slots_.end() ? 0 : it->address;
}

void HostCache::SetWebServer(uint32_t address, std::string_view banner) {
    if (!Cacheable(address)) return;
    auto it = std::find_if(slots_.begin(), slots_.end(),
                           [&](const HostCacheEntry& e) { return e.address == address; });
    if (it != slots_.end()) it->webServer = FitField(banner);
}

}  // namespace tarvex

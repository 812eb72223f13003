#pragma once
// What the host cache viewer shows for a slot.

#include <string>
#include <string_view>

namespace tarvex {

namespace host_cache_text {
inline constexpr const char* kTitle = "Кэш Браузера";
inline constexpr const char* kNoBanner = "N/A";
}  // namespace host_cache_text

// The banner, or "N/A" when it has fewer than 2 characters.
std::string CacheViewerBanner(std::string_view banner);

}  // namespace tarvex

#include "core/ServerBanner.h"

#include "core/Utf8.h"

namespace tarvex {

namespace {

constexpr std::string_view kMarker = "ver:";

}  // namespace

std::optional<std::string> ParseServerBanner(std::string_view reply) {
    // The reply is read as text: it ends at its first zero byte.
    const std::string_view text = reply.substr(0, reply.find('\0'));
    if (text.size() < kMarker.size() + 1) return std::nullopt;
    // "ver:" needs one character after it; the search must not see one at the very end.
    const std::size_t at = text.substr(0, text.size() - 1).find(kMarker);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view banner = text.substr(at + kMarker.size());
    banner = banner.substr(0, banner.find('\n'));
    return std::string(Utf8Prefix(banner, kBannerMax));
}

}  // namespace tarvex

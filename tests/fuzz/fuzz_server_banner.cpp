// Any reply bytes through the banner rule, checked against a plain position-by-position reading.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "core/ServerBanner.h"

namespace {

// The rule spelled out: the text ends at its first zero byte; the first p with "ver:" at p and
// p <= n - 5; the banner runs from p + 4 to the first line feed or the end.
std::optional<std::string> Reference(const char* data, std::size_t size) {
    const std::size_t n = strnlen(data, size);
    if (n < 5) return std::nullopt;
    for (std::size_t p = 0; p + 5 <= n; ++p) {
        if (std::memcmp(data + p, "ver:", 4) != 0) continue;
        std::size_t end = p + 4;
        while (end < n && data[end] != '\n') ++end;
        return std::string(data + p + 4, end - (p + 4));
    }
    return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto* text = reinterpret_cast<const char*>(data);
    const auto banner = tarvex::ParseServerBanner(std::string_view(text, size));
    const auto expected = Reference(text, size);
    if (banner.has_value() != expected.has_value()) __builtin_trap();
    if (!banner) return 0;
    // Equal up to the cut, which takes at most 3 bytes more than the limit asks, never a
    // whole character.
    if (banner->size() > tarvex::kBannerMax || !expected->starts_with(*banner)) __builtin_trap();
    if (expected->size() <= tarvex::kBannerMax && *banner != *expected) __builtin_trap();
    if (expected->size() > tarvex::kBannerMax && banner->size() + 4 <= tarvex::kBannerMax) {
        __builtin_trap();
    }
    return 0;
}

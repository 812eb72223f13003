#pragma once
// The server banner in a web server's reply to a HEAD request.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex {

// Longest banner kept, in bytes (cut on a character boundary).
inline constexpr std::size_t kBannerMax = 255;

// The rest of the line after the first "ver:" of the reply's text (the reply up to its first
// zero byte), carriage return and leading blank included; nullopt when there is none. "ver:"
// counts anywhere, case-sensitive, only with at least one character after it.
std::optional<std::string> ParseServerBanner(std::string_view reply);

}  // namespace tarvex

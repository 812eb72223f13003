/*
 * Formats counters with std::to_chars and byte counts by shifting down by a power of 1024, using
 * 128-bit products so the fraction digits can be cut, never rounded, even for counts near the top
 * of uint64_t.
 */
#include "core/NumberTexts.h"

#include <array>
#include <charconv>

namespace tarvex {

namespace {

constexpr std::array<const char*, 6> kUnits = {"KB", "MB", "GB", "TB", "PB", "EB"};

// floor(value * 10^decimals / 2^shift) without overflow.
uint64_t ScaledDown(uint64_t value, int shift, int decimals) {
    unsigned __int128 scaled = value;
    for (int i = 0; i < decimals; ++i) scaled *= 10;
    return static_cast<uint64_t>(scaled >> shift);
}

}  // namespace

std::string NumberText(uint64_t value) {
    std::array<char, 24> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    return std::string(digits.data(), result.ptr);
}

std::string ByteSizeText(uint64_t bytes) {
    if (bytes < 1024) return NumberText(bytes) + " bytes";
    std::size_t unit = 0;
    // The unit is 2^(10 * (unit + 1)); the next one is taken from 1000 of this one on.
    while (unit + 1 < kUnits.size() && (bytes >> (10 * (unit + 1))) >= 1000) ++unit;
    const int shift = static_cast<int>(10 * (unit + 1));
    const uint64_t whole = bytes >> shift;
    const int decimals = whole < 10 ? 2 : whole < 100 ? 1 : 0;
    const uint64_t digits = ScaledDown(bytes, shift, decimals);
    std::string text = NumberText(whole);
    if (decimals > 0) {
        std::string fraction = NumberText(digits - whole * (decimals == 2 ? 100 : 10));
        // For 1034 bytes, whole is 1 and digits is 100, so the fraction is "0", padded to "00",
        // giving "1.00 KB".
        fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
        text += "." + fraction;
    }
    return text + " " + kUnits[unit];
}

}  // namespace tarvex

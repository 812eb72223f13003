#pragma once
// The one rule for IPv6 addresses that stand for IPv4 ones (::ffff:a.b.c.d).

#include <array>
#include <bit>
#include <cstdint>
#include <optional>

namespace tarvex {

// The third 32-bit word of an IPv4-mapped address in memory: the bytes 00 00 ff ff.
inline constexpr uint32_t kIpv4MappedWord =
    std::bit_cast<uint32_t>(std::array<uint8_t, 4>{0x00, 0x00, 0xff, 0xff});

// The IPv4 address (network byte order) an IPv6 address given as four in-memory words
// stands for: its last word when it is mapped, 0 when it is unspecified and `allowAny`
// (a listener's remote end). nullopt for every other IPv6 address.
inline std::optional<uint32_t> Ipv4OfMapped(const std::array<uint32_t, 4>& words, bool allowAny) {
    if (words[0] != 0 || words[1] != 0) return std::nullopt;
    if (words[2] == kIpv4MappedWord) return words[3];
    if (allowAny && words[2] == 0 && words[3] == 0) return 0u;
    return std::nullopt;
}

// The IPv4-mapped IPv6 form of an IPv4 address (network byte order), as four in-memory words.
inline std::array<uint32_t, 4> MappedOfIpv4(uint32_t address) {
    return {0, 0, kIpv4MappedWord, address};
}

}  // namespace tarvex

#pragma once
// The one way a UTF-8 text is cut to a byte length: never inside a character.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvex {

// The longest start of `text` of at most `maxBytes` bytes that ends on a character boundary.
std::string_view Utf8Prefix(std::string_view text, std::size_t maxBytes);

// Cuts UTF-8 text to at most `maxBytes` bytes without splitting a character.
void CutUtf8(std::string& text, std::size_t maxBytes);

// The first `maxCharacters` characters (not bytes) of a UTF-8 text.
std::string_view Utf8FirstCharacters(std::string_view text, std::size_t maxCharacters);

// One character read from UTF-8 text: its code point, or kNotUtf8 with length 1 for a byte that
// starts no well-formed character (overlong forms, surrogates and cut sequences included).
inline constexpr uint32_t kNotUtf8 = 0xFFFFFFFF;
struct Utf8Character {
    uint32_t code = kNotUtf8;
    std::size_t length = 1;
};
Utf8Character DecodeUtf8At(std::string_view text, std::size_t at);

// Characters (not bytes) in a UTF-8 text.
std::size_t Utf8CharacterCount(std::string_view text);

}  // namespace tarvex

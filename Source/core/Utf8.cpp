/*
 * Cuts, counts and reads UTF-8 text by telling lead bytes from continuation bytes (10xxxxxx).
 * Utf8Prefix backs off from a byte limit to a character start, and CutUtf8 resizes a string to
 * that prefix. Utf8FirstCharacters walks forward one character at a time, and Utf8CharacterCount
 * counts the bytes that are not continuations. DecodeUtf8At alone checks well-formedness.
 */
#include "core/Utf8.h"

#include <algorithm>

namespace tarvex {

namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string_view Utf8Prefix(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // Example: "aé" is 61 C3 A9, and maxBytes 2 puts end on A9. That is a continuation, so end
    // drops to 1 and the result is "a".
    std::size_t end = maxBytes;
    // The byte at `end` is the first one dropped; if it continues a character, that
    // character goes too. A character has at most three continuation bytes: bytes that are
    // not UTF-8 never take more than that with them.
    constexpr std::size_t kMaxContinuation = 3;
    const std::size_t lowest = maxBytes > kMaxContinuation ? maxBytes - kMaxContinuation : 0;
    while (end > lowest && IsContinuationByte(text[end])) --end;
    return text.substr(0, end);
}

void CutUtf8(std::string& text, std::size_t maxBytes) {
    text.resize(Utf8Prefix(text, maxBytes).size());
}

std::string_view Utf8FirstCharacters(std::string_view text, std::size_t maxCharacters) {
    std::size_t end = 0;
    for (std::size_t characters = 0; end < text.size() && characters < maxCharacters;
         ++characters) {
        // Steps past the lead byte, or a stray byte, so a run of continuation bytes at the start
        // counts as one character.
        ++end;
        while (end < text.size() && IsContinuationByte(text[end])) ++end;
    }
    return text.substr(0, end);
}

std::size_t Utf8CharacterCount(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuationByte(c); }));
}

Utf8Character DecodeUtf8At(std::string_view text, std::size_t at) {
    // `at` must be below text.size(): b(0) reads text[at] unchecked.
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char c = b(0);
    if (c < 0x80) return {c, 1};
    std::size_t length = 0;
    uint32_t min = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        min = 0x10000;
    } else {
        return {};
    }
    if (text.size() - at < length) return {};
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for lengths 2, 3 or 4. C3 A9
    // gives (0x03 << 6) | 0x29 = 0xE9.
    uint32_t code = c & (0xFFu >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        if ((b(i) & 0xC0) != 0x80) return {};
        code = (code << 6) | (b(i) & 0x3F);
    }
    // `min` rejects overlong forms: E0 80 80 decodes to 0, below 0x800.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
    return {code, length};
}

}  // namespace tarvex

// Any bytes through ShownText: the result is UTF-8 with no control, bidi-control or
// zero-width character left but the joiners it keeps, one character for each character or
// stray byte of the input (but a CR that ends it), and showing it again changes nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/ShownText.h"
#include "core/Utf8.h"

namespace {

// Decodes `text` (which must be UTF-8) and checks each character; false on anything else.
bool Harmless(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        if (c >= 0x80 && c < 0xC2) return false;
        if (at + length > text.size()) return false;
        uint32_t code = length == 1 ? c : c & (0xFFu >> (length + 1));
        for (std::size_t i = 1; i < length; ++i) {
            const auto b = static_cast<unsigned char>(text[at + i]);
            if ((b & 0xC0) != 0x80) return false;
            code = (code << 6) | (b & 0x3F);
        }
        if (code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F)) return false;
        if ((code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) ||
            code == 0x200E || code == 0x200F || code == 0x061C || code == 0x200B ||
            code == 0xFEFF) {
            return false;
        }
        at += length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string shown = tarvex::ShownText(text);
    if (!Harmless(shown)) __builtin_trap();
    if (tarvex::ShownText(shown) != shown) __builtin_trap();
    // Never more characters than the input had bytes, never fewer than it had characters but
    // the CR of a line's end.
    const std::string_view kept = text.ends_with('\r') ? text.substr(0, size - 1) : text;
    const std::size_t characters = tarvex::Utf8CharacterCount(shown);
    if (characters > size || characters < tarvex::Utf8CharacterCount(kept)) __builtin_trap();
    const std::string cut = tarvex::ShownText(text, 127);
    if (cut.size() > 127 || !shown.starts_with(cut) || (shown.size() > 127 && cut.size() < 124)) {
        __builtin_trap();
    }
    return 0;
}

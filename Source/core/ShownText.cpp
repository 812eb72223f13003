#include "core/ShownText.h"

#include <cstdint>

#include "core/Utf8.h"

namespace tarvex {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

bool Within(uint32_t code, uint32_t first, uint32_t last) { return code >= first && code <= last; }

// Characters that draw nothing, or reorder, join or break what is around them.
bool IsHidden(uint32_t code) {
    // Most letters of most scripts lie between the ranges below: answered at once.
    if ((code > 0xAD && code < 0x34F) || (code > 0x61C && code < 0x115F) ||
        (code > 0x3164 && code < 0xFEFF)) {
        return false;
    }
    return Within(code, 0x80, 0x9F)             // C1 controls
           || code == 0xAD                      // soft hyphen
           || code == 0x34F                     // combining grapheme joiner
           || code == 0x61C                     // Arabic letter mark
           || Within(code, 0x115F, 0x1160)      // Hangul fillers
           || Within(code, 0x17B4, 0x17B5)      // Khmer inherent vowels
           || code == 0x180E                    // Mongolian vowel separator
           || Within(code, 0x200B, 0x200F)      // zero-width space, joiners, LRM, RLM
           || Within(code, 0x2028, 0x202E)      // line/paragraph separators, embeddings
           || Within(code, 0x2060, 0x206F)      // word joiner, invisible operators, isolates
           || code == 0x3164 || code == 0xFFA0  // Hangul fillers
           || code == 0xFEFF                    // zero-width no-break space
           || Within(code, 0xFFF9, 0xFFFB)      // interlinear annotation
           || Within(code, 0x1BCA0, 0x1BCA3)    // shorthand format controls
           || Within(code, 0x1D173, 0x1D17A)    // musical format controls
           || Within(code, 0xE0000, 0xE007F);   // tags
}

// Letters of scripts whose shaping a joiner or non-joiner changes.
bool IsJoiningLetter(uint32_t code) {
    return (Within(code, 0x620, 0x6FF) && code != 0x640 && !Within(code, 0x6DD, 0x6DE)) ||
           Within(code, 0x710, 0x74F) || Within(code, 0x750, 0x77F) || Within(code, 0x8A0, 0x8FF) ||
           Within(code, 0x900, 0xDFF);
}

bool IsPictograph(uint32_t code) {
    return Within(code, 0x2190, 0x21FF) || Within(code, 0x2300, 0x23FF) ||
           Within(code, 0x2600, 0x27BF) || Within(code, 0x2B00, 0x2BFF) ||
           Within(code, 0x1F000, 0x1FAFF);
}

constexpr uint32_t kZeroWidthNonJoiner = 0x200C;
constexpr uint32_t kZeroWidthJoiner = 0x200D;
constexpr uint32_t kEmojiPresentation = 0xFE0F;

bool KeptJoiner(uint32_t code, uint32_t before, uint32_t after) {
    if (code != kZeroWidthJoiner && code != kZeroWidthNonJoiner) return false;
    if (IsJoiningLetter(before) && IsJoiningLetter(after)) return true;
    return code == kZeroWidthJoiner && (IsPictograph(before) || before == kEmojiPresentation) &&
           IsPictograph(after);
}

bool PlainAscii(std::string_view text) {
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b >= 0x7F) return false;
    }
    return true;
}

}  // namespace

std::string ShownText(std::string_view text) {
    // A banner's line is cut at its LF, so it ends in the CR of the line's end: not the text's.
    if (text.ends_with('\r')) text.remove_suffix(1);
    if (PlainAscii(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    std::size_t kept = 0;  // start of the run of characters kept as they are
    uint32_t before = kNotUtf8;
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Character d = DecodeUtf8At(text, at);
        uint32_t shown = d.code;
        if (d.code == kNotUtf8) {
            shown = kReplacement;
        } else if (d.code < 0x20) {
            shown = 0x2400 + d.code;
        } else if (d.code == 0x7F) {
            shown = 0x2421;
        } else if (d.code >= 0x80 && IsHidden(d.code)) {
            const std::size_t next = at + d.length;
            const uint32_t after = next < text.size() ? DecodeUtf8At(text, next).code : kNotUtf8;
            if (!KeptJoiner(d.code, before, after)) shown = kReplacement;
        }
        if (shown != d.code) {
            out.append(text.substr(kept, at - kept));
            AppendUtf8(out, shown);
            kept = at + d.length;
        }
        before = d.code;
        at += d.length;
    }
    out.append(text.substr(kept));
    return out;
}

std::string ShownText(std::string_view text, std::size_t maxBytes) {
    std::string shown = ShownText(text);
    CutUtf8(shown, maxBytes);
    return shown;
}

}  // namespace tarvex

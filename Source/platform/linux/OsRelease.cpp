// Parse /etc/os-release (or /usr/lib/os-release)
#include "platform/linux/OsRelease.h"

#include <optional>

namespace tarvex {
namespace {

// Only space, tab and carriage return count as blanks, so a line ending in "\r\n" still parses and
// a trailing '\r' never ends up in a value.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
// A key starts with a letter or underscore and may hold digits after its first character, so
// "2NAME" yields no key and its line is skipped.
bool IsKeyChar(char c, bool first) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    return letter || (!first && c >= '0' && c <= '9');
}

// The value after '=': quoted parts, backslash escapes, up to the first unquoted blank.
// nullopt for an unterminated quote or a dangling backslash.
std::optional<std::string> Value(std::string_view text) {
    std::string value;
    std::size_t i = 0;
    // Blanks inside quotes are consumed by the quote branches below, so only an unquoted blank
    // ends the value: NAME="A B" gives "A B".
    while (i < text.size() && !IsBlank(text[i])) {
        const char c = text[i++];
        if (c == '\\') {
            if (i == text.size()) return std::nullopt;
            value += text[i++];
        } else if (c == '\'') {
            // Single quotes copy everything up to the closing quote verbatim, backslashes
            // included.
            const auto close = text.find('\'', i);
            if (close == std::string_view::npos) return std::nullopt;
            value.append(text.substr(i, close - i));
            i = close + 1;
        } else if (c == '"') {
            while (true) {
                if (i == text.size()) return std::nullopt;
                const char q = text[i++];
                if (q == '"') break;
                // Inside double quotes only these characters are escaped.
                if (q == '\\' && i < text.size() &&
                    std::string_view("\"\\$`").find(text[i]) != std::string_view::npos) {
                    value += text[i++];
                } else {
                    value += q;
                }
            }
        } else {
            value += c;
        }
    }
    while (i < text.size() && IsBlank(text[i])) ++i;
    // After the value only blanks and a '#' comment may follow; NAME=A B leaves 'B' here and the
    // whole line is rejected.
    if (i < text.size() && text[i] != '#') return std::nullopt;
    return value;
}

void Assign(std::string_view line, OsRelease& os) {
    std::size_t i = 0;
    while (i < line.size() && IsBlank(line[i])) ++i;
    const std::size_t keyStart = i;
    while (i < line.size() && IsKeyChar(line[i], i == keyStart)) ++i;
    // Comment lines, blank lines and lines like "export NAME=x" (a blank after the key, not '=')
    // are skipped.
    if (i == keyStart || i == line.size() || line[i] != '=') return;
    const std::string_view key = line.substr(keyStart, i - keyStart);
    const auto value = Value(line.substr(i + 1));
    if (!value) return;
    // Each accepted assignment overwrites the field, so the last line for a key wins.
    if (key == "PRETTY_NAME") os.prettyName = *value;
    if (key == "NAME") os.name = *value;
    if (key == "VERSION") os.version = *value;
}

}  // namespace

OsRelease ParseOsRelease(std::string_view text) {
    OsRelease os;
    while (!text.empty()) {
        auto end = text.find('\n');
        if (end == std::string_view::npos) end = text.size();
        Assign(text.substr(0, end), os);
        // Skips the newline; a final line without one consumes the rest and ends the loop.
        text.remove_prefix(end < text.size() ? end + 1 : end);
    }
    return os;
}

std::string DescribeLinux(const OsRelease& os, std::string_view kernelRelease) {
    std::string system = os.prettyName;
    // Without PRETTY_NAME, NAME and VERSION are joined by a space: "Debian" and "12" with release
    // "6.1" give "Debian 12, Linux 6.1"; with all three empty only "Linux 6.1" is returned.
    if (system.empty()) {
        system = os.name;
        if (!system.empty() && !os.version.empty()) system += ' ';
        system += os.version;
    }
    std::string kernel = "Linux";
    if (!kernelRelease.empty()) kernel.append(" ").append(kernelRelease);
    return system.empty() ? kernel : system + ", " + kernel;
}

}  // namespace tarvex

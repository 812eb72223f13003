/*
 * Writes a text as a quoted JSON string. Quotes, backslashes and control bytes are escaped; other
 * bytes are copied as ValidUtf8 yields them.
 */
#include "core/Json.h"

#include <cstdio>

#include "core/Export.h"

namespace tarvex {

void AppendJsonString(std::string& out, std::string_view text) {
    out.push_back('"');
    for (const char ch : ValidUtf8(text)) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out.push_back(ch);
                }
        }
    }
    out.push_back('"');
}

}  // namespace tarvex

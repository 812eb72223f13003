#include "core/Json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/Export.h"

namespace tarvex {

namespace {

class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::optional<JsonValue> Document() {
        JsonValue value;
        SkipBlanks();
        if (!Value(value, 0)) return std::nullopt;
        SkipBlanks();
        if (pos_ != text_.size()) return Fail("text after the value");
        return value;
    }

    const std::string& Error() const { return error_; }

  private:
    std::nullopt_t Fail(const char* what) {
        if (error_.empty()) error_ = std::string(what) + " at " + std::to_string(pos_);
        return std::nullopt;
    }
    bool Refuse(const char* what) {
        Fail(what);
        return false;
    }

    void SkipBlanks() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                       text_[pos_] == '\n' || text_[pos_] == '\r')) {
            ++pos_;
        }
    }

    bool Literal(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) return Refuse("unknown word");
        pos_ += word.size();
        return true;
    }

    bool Value(JsonValue& out, int depth) {
        if (depth > kJsonMaxDepth) return Refuse("nested too deep");
        if (pos_ >= text_.size()) return Refuse("value missing");
        switch (text_[pos_]) {
            case '{':
                return ObjectValue(out, depth);
            case '[':
                return ArrayValue(out, depth);
            case '"': {
                std::string s;
                if (!StringValue(s)) return false;
                out.value = std::move(s);
                return true;
            }
            case 't':
                out.value = true;
                return Literal("true");
            case 'f':
                out.value = false;
                return Literal("false");
            case 'n':
                out.value = nullptr;
                return Literal("null");
            default:
                return NumberValue(out);
        }
    }

    bool ObjectValue(JsonValue& out, int depth) {
        JsonObject object;
        ++pos_;
        SkipBlanks();
        if (pos_ < text_.size() && text_[pos_] == '}') {
            ++pos_;
            out.value = std::move(object);
            return true;
        }
        while (true) {
            SkipBlanks();
            std::string name;
            if (pos_ >= text_.size() || text_[pos_] != '"') return Refuse("member name missing");
            if (!StringValue(name)) return false;
            SkipBlanks();
            if (pos_ >= text_.size() || text_[pos_] != ':') return Refuse("':' missing");
            ++pos_;
            SkipBlanks();
            JsonValue member;
            if (!Value(member, depth + 1)) return false;
            // A name given twice would let two readers see two different objects.
            if (!object.emplace(std::move(name), std::move(member)).second) {
                return Refuse("member named twice");
            }
            SkipBlanks();
            if (pos_ >= text_.size()) return Refuse("object not closed");
            if (text_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (text_[pos_] != '}') return Refuse("',' or '}' missing");
            ++pos_;
            out.value = std::move(object);
            return true;
        }
    }

    bool ArrayValue(JsonValue& out, int depth) {
        JsonArray array;
        ++pos_;
        SkipBlanks();
        if (pos_ < text_.size() && text_[pos_] == ']') {
            ++pos_;
            out.value = std::move(array);
            return true;
        }
        while (true) {
            SkipBlanks();
            JsonValue element;
            if (!Value(element, depth + 1)) return false;
            array.push_back(std::move(element));
            SkipBlanks();
            if (pos_ >= text_.size()) return Refuse("array not closed");
            if (text_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (text_[pos_] != ']') return Refuse("',' or ']' missing");
            ++pos_;
            out.value = std::move(array);
            return true;
        }
    }

    static int HexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    bool Hex4(uint32_t& unit) {
        if (text_.size() - pos_ < 4) return Refuse("short \\u escape");
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = HexDigit(text_[pos_++]);
            if (digit < 0) return Refuse("bad \\u escape");
            unit = unit * 16 + static_cast<uint32_t>(digit);
        }
        return true;
    }

    static void AppendUtf8(std::string& out, uint32_t code) {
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

    bool Escape(std::string& out) {
        if (pos_ >= text_.size()) return Refuse("string not closed");
        const char c = text_[pos_++];
        switch (c) {
            case '"':
            case '\\':
            case '/':
                out.push_back(c);
                return true;
            case 'b':
                out.push_back('\b');
                return true;
            case 'f':
                out.push_back('\f');
                return true;
            case 'n':
                out.push_back('\n');
                return true;
            case 'r':
                out.push_back('\r');
                return true;
            case 't':
                out.push_back('\t');
                return true;
            case 'u':
                break;
            default:
                return Refuse("unknown escape");
        }
        uint32_t unit = 0;
        if (!Hex4(unit)) return false;
        if (unit >= 0xDC00 && unit <= 0xDFFF) return Refuse("lone low surrogate");
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            uint32_t low = 0;
            if (text_.substr(pos_, 2) != "\\u") return Refuse("lone high surrogate");
            pos_ += 2;
            if (!Hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return Refuse("lone high surrogate");
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        AppendUtf8(out, unit);
        return true;
    }

    bool StringValue(std::string& out) {
        ++pos_;  // the opening quote
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '"') {
                ++pos_;
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20) return Refuse("control character in string");
            if (c == '\\') {
                ++pos_;
                if (!Escape(out)) return false;
                continue;
            }
            out.push_back(c);
            ++pos_;
        }
        return Refuse("string not closed");
    }

    bool NumberValue(JsonValue& out) {
        const std::size_t start = pos_;
        const auto digits = [this] {
            const std::size_t from = pos_;
            while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
            return pos_ - from;
        };
        if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
        const std::size_t intStart = pos_;
        const std::size_t intDigits = digits();
        if (intDigits == 0) return Refuse("unexpected character");
        if (intDigits > 1 && text_[intStart] == '0') return Refuse("leading zero");
        bool integral = true;
        if (pos_ < text_.size() && text_[pos_] == '.') {
            ++pos_;
            integral = false;
            if (digits() == 0) return Refuse("digits missing after '.'");
        }
        if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            ++pos_;
            integral = false;
            if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
            if (digits() == 0) return Refuse("digits missing in exponent");
        }
        const std::string number(text_.substr(start, pos_ - start));
        if (integral && intDigits <= 18) {
            out.value = static_cast<int64_t>(std::strtoll(number.c_str(), nullptr, 10));
            return true;
        }
        const double d = std::strtod(number.c_str(), nullptr);
        if (!std::isfinite(d)) return Refuse("number out of range");
        out.value = d;
        return true;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::string error_;
};

}  // namespace

std::optional<JsonValue> ParseJson(std::string_view text, std::string* error) {
    Parser parser(text);
    std::optional<JsonValue> value = parser.Document();
    if (!value && error) *error = parser.Error();
    return value;
}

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

const JsonValue* Member(const JsonObject& object, std::string_view name) {
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &found->second;
}

}  // namespace tarvex

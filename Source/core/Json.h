#pragma once
// A small JSON reader and the string escaping of the writers: enough for the agent's lines,
// strict about what it accepts, and bounded in how deep it nests.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvex {

struct JsonValue;
using JsonArray = std::vector<JsonValue>;
using JsonObject = std::map<std::string, JsonValue, std::less<>>;

struct JsonValue {
    // Numbers keep their integer value when they have one; the agent's numbers all do.
    std::variant<std::nullptr_t, bool, int64_t, double, std::string, JsonArray, JsonObject> value;

    const JsonObject* Object() const { return std::get_if<JsonObject>(&value); }
    const JsonArray* Array() const { return std::get_if<JsonArray>(&value); }
    const std::string* String() const { return std::get_if<std::string>(&value); }
    const int64_t* Integer() const { return std::get_if<int64_t>(&value); }
};

// Deeper nesting than this is refused: a hostile line cannot exhaust the stack.
inline constexpr int kJsonMaxDepth = 16;

// The value `text` holds, whole (blanks around it allowed); nullopt for anything else, with
// `error` saying where it went wrong.
std::optional<JsonValue> ParseJson(std::string_view text, std::string* error = nullptr);

// Appends `text` as a JSON string, quotes included. Bytes that are not valid UTF-8 become
// U+FFFD, so the line stays valid whatever a program calls itself.
void AppendJsonString(std::string& out, std::string_view text);

// A member of `object` of the given kind, or null.
const JsonValue* Member(const JsonObject& object, std::string_view name);

}  // namespace tarvex

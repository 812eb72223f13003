#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "core/Export.h"
#include "core/Json.h"

namespace tarvex {
namespace {

TEST(Json, StringsAreWrittenValidWhateverTheBytes) {
    struct Case {
        std::string in;
        std::string out;
    };
    for (const Case& c : {
             Case{"plain", "\"plain\""}, Case{"q\"b\\", "\"q\\\"b\\\\\""},
             Case{"a\nb\tc\rd", "\"a\\nb\\tc\\rd\""},
             Case{std::string("\x01\x7f", 2), "\"\\u0001\\u007f\""}, Case{"Процесс", "\"Процесс\""},
             Case{"bad\xFFtail", "\"bad\xEF\xBF\xBDtail\""},                    // not UTF-8
             Case{"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                  // overlong '/'
             Case{"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // surrogate
             Case{"cut\xD0", "\"cut\xEF\xBF\xBD\""},                            // cut character
         }) {
        std::string out;
        AppendJsonString(out, c.in);
        EXPECT_EQ(out, c.out);
        // What is written reads back, with a library parser, as the valid text.
        const nlohmann::json back = nlohmann::json::parse(out, nullptr, false);
        ASSERT_TRUE(back.is_string()) << out;
        EXPECT_EQ(back.get<std::string>(), ValidUtf8(c.in));
    }
}

}  // namespace
}  // namespace tarvex

#include <gtest/gtest.h>

#include <string>

#include "core/Json.h"

namespace tarvex {
namespace {

TEST(Json, ReadsWhatTheAgentWrites) {
    const auto value =
        ParseJson(R"( {"a":[1,-2,3.5,true,false,null],"b":{"c":"x\"\\\/\n\u00e9\ud83d\ude00"}} )");
    ASSERT_TRUE(value);
    const JsonObject& object = *value->Object();
    const JsonArray& a = *Member(object, "a")->Array();
    ASSERT_EQ(a.size(), 6u);
    EXPECT_EQ(*a[0].Integer(), 1);
    EXPECT_EQ(*a[1].Integer(), -2);
    EXPECT_DOUBLE_EQ(std::get<double>(a[2].value), 3.5);
    EXPECT_EQ(std::get<bool>(a[3].value), true);
    EXPECT_TRUE(std::holds_alternative<std::nullptr_t>(a[5].value));
    const JsonObject& b = *Member(object, "b")->Object();
    EXPECT_EQ(*Member(b, "c")->String(), "x\"\\/\n\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(Member(object, "missing"), nullptr);
}

TEST(Json, RefusesWhatIsNotOneWholeValue) {
    const std::string deep =
        std::string(kJsonMaxDepth + 2, '[') + std::string(kJsonMaxDepth + 2, ']');
    const std::string allowed = std::string(kJsonMaxDepth, '[') + std::string(kJsonMaxDepth, ']');
    EXPECT_TRUE(ParseJson(allowed));
    for (const std::string& text : {
             std::string(""),
             std::string("{"),
             std::string("{\"a\":1,}"),
             std::string("[1,]"),
             std::string("{\"a\":1}x"),         // text after the value
             std::string("{\"a\":1,\"a\":2}"),  // a name twice
             std::string("01"),
             std::string("1."),
             std::string("1e"),
             std::string("-"),
             std::string("tru"),
             std::string("\"a\nb\""),  // a raw control character
             std::string("\"\\x\""),
             std::string("\"\\ud83d\""),  // a lone high surrogate
             std::string("\"\\ude00\""),  // a lone low surrogate
             std::string("\"\\u12\""),
             std::string("\"open"),
             std::string("{a:1}"),
             std::string("1e999"),
             deep,
         }) {
        std::string why;
        EXPECT_FALSE(ParseJson(text, &why)) << text;
        EXPECT_FALSE(why.empty()) << text;
    }
}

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
        // What is written reads back.
        const auto back = ParseJson(out);
        ASSERT_TRUE(back) << out;
        ASSERT_TRUE(back->String());
    }
}

}  // namespace
}  // namespace tarvex

// The server banner rule, case by case.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/ServerBanner.h"

namespace tarvex {
namespace {

using namespace std::string_literals;

struct BannerCase {
    const char* name;
    std::string reply;
    std::optional<std::string> banner;
};

class ParseServerBannerTest : public ::testing::TestWithParam<BannerCase> {};

TEST_P(ParseServerBannerTest, GivesTheRestOfTheLineAfterTheFirstVerColon) {
    EXPECT_EQ(ParseServerBanner(GetParam().reply), GetParam().banner);
}

const BannerCase kCases[] = {
    {"ServerHeaderKeepsBlankAndCarriageReturn", "HTTP/1.0 200 OK\r\nServer: X/1.0\r\n\r\n",
     " X/1.0\r"},
    {"FirstVerColonWinsEvenInsideAnotherHeader",
     "HTTP/1.0 200 OK\r\nX-Observer: spy\r\nServer: real\r\n", " spy\r"},
    {"MatchedAnywhereNotOnlyAtALineStart", "HTTP/1.0 200 ver: mid\r\nServer: b\n", " mid\r"},
    {"NoLineFeedRunsToTheEnd", "HTTP/1.0 200\r\nServer: tail", " tail"},
    {"LineFeedRightAfterGivesEmptyBannerStillFound", "Server:\nrest", ""},
    {"CarriageReturnAloneIsABannerOfOneCharacter", "Server:\r\n", "\r"},
    {"ExactlyFiveCharacters", "ver:x", "x"},
    {"CaseMatters", "HTTP/1.0 200 OK\r\nSERVER: X\r\nserVer: Y\r\n", std::nullopt},
    {"FourCharactersAreTooShort", "ver:", std::nullopt},
    {"EmptyReply", "", std::nullopt},
    {"VerColonAtTheVeryEndHasNothingAfterIt", "HTTP/1.0 200 OK\r\nServer:", std::nullopt},
    {"NoServerHeader", "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", std::nullopt},
    {"ZeroByteBeforeVerEndsTheText", "HTTP/1.0 200 OK\r\n\0Server: X\r\n"s, std::nullopt},
    {"ZeroByteInsideTheBannerEndsIt", "Server: ab\0cd\r\n"s, " ab"},
    {"ZeroByteLeavesTooShortAText", "ver\0:abc"s, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Cases, ParseServerBannerTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ParseServerBanner, LongBannerIsCutAt255BytesOnACharacterBoundary) {
    const std::string ascii(300, 'a');
    EXPECT_EQ(ParseServerBanner("Server: " + ascii), " " + std::string(254, 'a'));
    // Two-byte characters: byte 255 would split the 128th.
    std::string cyrillic;
    for (int i = 0; i < 200; ++i) cyrillic += "ж";
    EXPECT_EQ(ParseServerBanner("Server:" + cyrillic), cyrillic.substr(0, 254));
}

TEST(ParseServerBanner, LongBannerOfBytesThatAreNotUtf8LosesAtMostThreeMoreBytes) {
    const auto banner = ParseServerBanner("Server:" + std::string(300, '\x80'));
    ASSERT_TRUE(banner);
    EXPECT_EQ(*banner, std::string(kBannerMax - 3, '\x80'));
}

}  // namespace
}  // namespace tarvex

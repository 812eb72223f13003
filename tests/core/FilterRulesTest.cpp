/*
 * Exercises the text side of the filter dialog. It covers how a port range is shown and parsed
 * into a SettingsRecord, with one warning per refusal, the 16-range limit, and removal that moves
 * later entries up. It also checks how typed host text becomes an address, that InetAddr agrees
 * with the C library's inet_addr, StrToInt's clamping and the warning that keeps the dialog open.
 * Each test starts from a record filled by DefaultSettings, whose range count the tests expect to
 * be 0.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>

#include "core/FilterRules.h"
#include "core/Settings.h"

namespace tarvex {
namespace {

// A high of 0 means a single port, and a range joins its ends with "до". The all-ones low prints
// as -1 because it is formatted as a signed int.
TEST(PortRangeLineTest, SinglePortOrRange) {
    EXPECT_EQ(PortRangeLine({80, 0}), "80");
    EXPECT_EQ(PortRangeLine({25, 1024}), "25 до 1024");
    EXPECT_EQ(PortRangeLine({0, 0}), "0");
    EXPECT_EQ(PortRangeLine({0xFFFFFFFFu, 0}), "-1") << "shown as %d shows it";
}

// A null warning means the text must be accepted and stored as exactly one range equal to stored.
struct AddCase {
    const char* text;
    const char* warning;  // nullptr: stored
    PortRange stored;
};

TEST(AddPortRangeTest, EachInputGetsItsWarningOrIsStored) {
    using namespace filter_text;
    // The expectations pin the parser. An empty or missing high half gives 0, a single port, as
    // "80-" does. Trailing letters are ignored. A low of 0 or no leading number is kNoPort. 65536
    // is still accepted but 65537 is out of range. High below low, as in 90-80, is reversed.
    const AddCase cases[] = {
        {"80", nullptr, {80, 0}},
        {"25-1024", nullptr, {25, 1024}},
        {"1-65536", nullptr, {1, 65536}},
        {"65536", nullptr, {65536, 0}},
        {"80-80", nullptr, {80, 80}},
        {"80-", nullptr, {80, 0}},
        {"10--20", nullptr, {10, 20}},
        {"+7", nullptr, {7, 0}},
        {"21ftp", nullptr, {21, 0}},
        {"90-80", kRangeReversed, {}},
        {"65537", kPortsOutOfRange, {}},
        {"1-65537", kPortsOutOfRange, {}},
        {"-5", kNoPort, {}},
        {"5--1", kRangeReversed, {}},     // the second dash is skipped
        {"5---1", kPortsOutOfRange, {}},  // a third is a sign: -1 is too large unsigned
        {"-1-", kNoPort, {}},
        {"-1", kNoPort, {}},
        {"abc", kNoPort, {}},
        {"", kNoPort, {}},
        {"0", kNoPort, {}},
        {"0-80", kNoPort, {}},
        {"99999999999", kPortsOutOfRange, {}},
        {"-99999999999", kPortsOutOfRange, {}},
    };
    // A fresh record per case, so a refused text must leave the count at 0 and an accepted one at
    // exactly 1.
    for (const AddCase& c : cases) {
        SettingsRecord s{};
        DefaultSettings(s);
        const char* warning = AddPortRange(s, c.text);
        if (c.warning) {
            EXPECT_STREQ(warning, c.warning) << c.text;
            EXPECT_EQ(s.portRangeCount, 0u) << c.text;
        } else {
            EXPECT_EQ(warning, nullptr) << c.text << ": " << warning;
            ASSERT_EQ(s.portRangeCount, 1u) << c.text;
            EXPECT_EQ(s.portRanges[0].low, c.stored.low) << c.text;
            EXPECT_EQ(s.portRanges[0].high, c.stored.high) << c.text;
        }
    }
}

// Sixteen adds store lows 100 to 1600. The seventeenth is refused and must leave both the count
// and slot 15 as they were.
TEST(AddPortRangeTest, SeventeenthRangeIsRefusedAndTheSixteenStay) {
    SettingsRecord s{};
    DefaultSettings(s);
    for (int i = 1; i <= 16; ++i) ASSERT_EQ(AddPortRange(s, std::to_string(i * 100)), nullptr);
    EXPECT_STREQ(AddPortRange(s, "80"), filter_text::kTooManyRanges);
    EXPECT_EQ(s.portRangeCount, 16u);
    EXPECT_EQ(s.portRanges[15].low, 1600u);

    // Any count at or above the limit must be refused before portRanges is indexed.
    s.portRangeCount = 4000;  // a stored record may say anything
    EXPECT_STREQ(AddPortRange(s, "80"), filter_text::kTooManyRanges);
}

// Each half is read from at most 31 characters. 31 zeros then 5 keeps only the zeros, so it reads
// 0 and is kNoPort. The high half "000…090" has 32 characters, so it keeps 30 zeros and the 9,
// reads 9, and the range 7-9 is stored.
TEST(AddPortRangeTest, LongHalvesAreReadFromTheirFirst31Characters) {
    SettingsRecord s{};
    DefaultSettings(s);
    // 31 zeros then 5: the field holds only the zeros.
    EXPECT_STREQ(AddPortRange(s, std::string(31, '0') + "5"), filter_text::kNoPort);
    EXPECT_EQ(AddPortRange(s, "7-" + std::string(30, '0') + "90"), nullptr);
    EXPECT_EQ(s.portRanges[0].high, 9u);
}

// Removing index 1 from {10, 20-30, 40} moves 40 into slot 1. Index -1, and 3, which equals the
// count, select nothing and leave the list unchanged.
TEST(RemovePortRangeTest, MovesTheLaterEntriesUpOrWarns) {
    SettingsRecord s{};
    DefaultSettings(s);
    for (const char* text : {"10", "20-30", "40"}) ASSERT_EQ(AddPortRange(s, text), nullptr);
    EXPECT_STREQ(RemovePortRange(s, -1), filter_text::kNothingSelected);
    EXPECT_STREQ(RemovePortRange(s, 3), filter_text::kNothingSelected);
    EXPECT_EQ(s.portRangeCount, 3u);
    EXPECT_EQ(RemovePortRange(s, 1), nullptr);
    ASSERT_EQ(s.portRangeCount, 2u);
    EXPECT_EQ(PortRangeLine(s.portRanges[0]), "10");
    EXPECT_EQ(PortRangeLine(s.portRanges[1]), "40");
}

// A count of all ones is handled as a full list of 16. Removing slot 15 leaves 15 entries.
// Removing slot 0 then leaves 14 and moves low 2 from slot 1 into slot 0.
TEST(RemovePortRangeTest, StoredCountAboveSixteenNeverReadsBeyondTheArray) {
    SettingsRecord s{};
    DefaultSettings(s);
    s.portRangeCount = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < kMaxPortRanges; ++i) s.portRanges[i] = {i + 1, 0};
    EXPECT_EQ(RemovePortRange(s, 15), nullptr);
    EXPECT_EQ(s.portRangeCount, 15u);
    EXPECT_EQ(RemovePortRange(s, 0), nullptr);
    EXPECT_EQ(s.portRangeCount, 14u);
    EXPECT_EQ(s.portRanges[0].low, 2u);
}

// PendingRangeText keeps the first line and at most 63 bytes, cut back to a whole UTF-8 character.
// Forty "Ж" are 80 bytes; byte 63 would split the 32nd letter, so 62 bytes, 31 letters, remain.
TEST(PendingRangeTextTest, FirstLineAtMost63Characters) {
    EXPECT_EQ(PendingRangeText("25-1024"), "25-1024");
    EXPECT_EQ(PendingRangeText("80\n90"), "80");
    EXPECT_EQ(PendingRangeText(std::string(70, '1')), std::string(63, '1'));
    // Cut on a character boundary: 63 bytes hold 31 two-byte letters.
    std::string letters;
    for (int i = 0; i < 40; ++i) letters += "Ж";
    EXPECT_EQ(PendingRangeText(letters), letters.substr(0, 62));
}

TEST(HostFilterAddressOfTest, DottedAddressesOrAllOnes) {
    const struct {
        const char* text;
        const char* address;  // nullptr: all ones
    } cases[] = {
        {"10.0.0.7", "10.0.0.7"},
        {"0.0.0.0", "0.0.0.0"},
        {"127.1", "127.0.0.1"},
        {"10.0.0.7 trailing", "10.0.0.7"},
        {"10.0.0.7\nsecond line", "10.0.0.7"},
        {"255.255.255.255", nullptr},
        {"abc", nullptr},
        {"10.0.0.256", nullptr},
        {"12", nullptr},  // a number under 3 characters is an address, but too short here
        {"1", nullptr},
        {"", nullptr},
        {"123", "0.0.0.123"},
    };
    for (const auto& c : cases) {
        // Expected values come from inet_addr itself, so both sides are in the same network byte
        // order on any host.
        const uint32_t expected = c.address ? inet_addr(c.address) : kNoHostAddress;
        EXPECT_EQ(HostFilterAddressOf(c.text), expected) << c.text;
    }
}

// What the host field holds while the user types: only a whole address filters yet.
TEST(IsWholeAddressTest, FourDottedPartsThatGiveAnAddress) {
    // A whole address has four dot-separated parts that parse, in any base inet_addr accepts,
    // starting at the first character and ending at whitespace or the end. Shorter classic forms,
    // trailing letters and a fifth part are rejected.
    const struct {
        const char* text;
        bool whole;
    } cases[] = {
        {"", false},
        {"1", false},
        {"12", false},
        {"127", false},
        {"127.", false},
        {"127.0", false},
        {"127.0.0", false},
        {"127.0.0.", false},
        {"127.1", false},  // an address by the classic rules, but not one typed out yet
        {"127.0.0.1", true},
        {"0.0.0.0", true},
        {"10.0.0.25", true},
        {"0x7f.0.0.1", true},
        {"010.0.0.1", true},
        {"127.0.0.1 ", true},
        {"127.0.0.1\nsecond line", true},
        {"127.0.0.1x", false},
        {"127.0.0.256", false},
        {"1.2.3.4.5", false},
        {"255.255.255.255", false},  // gives no address
        {"a.b.c.d", false},
        {" 127.0.0.1", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsWholeAddress(c.text), c.whole) << c.text;
        // A whole address is one the closing dialog stores as well.
        if (c.whole) {
            EXPECT_NE(HostFilterAddressOf(c.text), kNoHostAddress) << c.text;
        }
    }
}

TEST(InetAddrTest, ReadsLikeTheCLibrary) {
    const char* texts[] = {
        "1.2.3.4",    "127.1",       "10.1.2",       "0x7f.1",
        "0x7F000001", "017.0.0.1",   "4294967295",   "4294967296",
        "1.2.3.4.5",  "1..2",        "1.2.3.",       ".1.2.3",
        "08",         "0x",          "0xg",          "1.2.3.4 x",
        "1.2.3.4x",   "256.1.1.1",   "1.16777215",   "1.16777216",
        "1.2.65535",  "1.2.65536",   " 1.2.3.4",     "-1",
        "1.2.3.256",  "00000000001", "0x00000000ff", "99999999999999999999",
        "1.2.3.4\t",
    };
    for (const char* text : texts) {
        EXPECT_EQ(InetAddr(text), inet_addr(text)) << text;
    }
}

// An optional sign and the leading digits are read, stopping at the first non-digit. With no
// digits the result is 0, and values past the int32 range saturate at its limits.
TEST(StrToIntTest, SignAndLeadingDigits) {
    EXPECT_EQ(StrToInt("123abc"), 123);
    EXPECT_EQ(StrToInt("-42"), -42);
    EXPECT_EQ(StrToInt("+42"), 42);
    EXPECT_EQ(StrToInt("x1"), 0);
    EXPECT_EQ(StrToInt(""), 0);
    EXPECT_EQ(StrToInt("-"), 0);
    EXPECT_EQ(StrToInt("2147483647"), 2147483647);
    EXPECT_EQ(StrToInt("99999999999"), 2147483647);
    EXPECT_EQ(StrToInt("-99999999999"), -2147483647 - 1);
}

TEST(CloseWarningTest, OnlyHostFilteringWithoutAnAddressKeepsTheDialogOpen) {
    SettingsRecord s{};
    DefaultSettings(s);
    EXPECT_EQ(CloseWarning(s), nullptr);
    s.hostFilterAddress = kNoHostAddress;
    EXPECT_EQ(CloseWarning(s), nullptr);
    s.hostFilterOn = 1;
    EXPECT_STREQ(CloseWarning(s), filter_text::kHostFilterWithoutAddress);
    s.hostFilterAddress = 0;
    EXPECT_EQ(CloseWarning(s), nullptr);
}

}  // namespace
}  // namespace tarvex

/*
 * Checks the static table returned by ServiceTable() and the GetServiceName lookup built on it.
 * Three helpers count UTF-8 characters, detect non-ASCII bytes and scan the table by port. The
 * table tests pin its size, ordering, field limits, notes and a set of exact entries, some with
 * odd spacing that must survive byte for byte. The lookup tests show a listed port gives the table
 * name only when names are on; every other case gives the port as a decimal number.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "core/ServiceTable.h"

namespace tarvex {
namespace {

// Counts every byte that is not a continuation byte (10xxxxxx), so valid UTF-8 yields its
// character count: "Ж" is two bytes but counts as one.
std::size_t CodePoints(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Any byte with the high bit set is part of a multibyte UTF-8 character; that is what marks a
// description as Russian below.
bool HasNonAscii(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// A linear scan that returns the first entry with this port, or nullptr. The ascending-ports test
// makes that first entry the only one.
const ServiceEntry* FindByPort(int32_t port) {
    for (const ServiceEntry& e : ServiceTable())
        if (e.port == port) return &e;
    return nullptr;
}

// Strictly ascending ports also rule out duplicates, so a lookup by port can have only one answer.
TEST(ServiceTable, HoldsAscendingUniquePortsFromOneTo47624) {
    auto table = ServiceTable();
    ASSERT_EQ(table.size(), 179u);
    EXPECT_EQ(table.front().port, 1);
    EXPECT_STREQ(table.front().name, "tcpmux");
    EXPECT_EQ(table.back().port, 47624);
    EXPECT_STREQ(table.back().name, "directplay");
    for (std::size_t i = 1; i < table.size(); ++i)
        EXPECT_LT(table[i - 1].port, table[i].port) << "at index " << i;
}

// The name limit is in bytes but the description limit is in characters, so a two-byte Cyrillic
// description of 44 characters takes 88 bytes.
TEST(ServiceTable, TextsFitTheirFields) {
    for (const ServiceEntry& e : ServiceTable()) {
        std::string_view name = e.name;
        std::string_view description = e.description;
        EXPECT_FALSE(name.empty()) << e.port;
        EXPECT_LE(name.size(), 15u) << name;
        EXPECT_FALSE(description.empty()) << name;
        EXPECT_LE(CodePoints(description), 44u) << name;
    }
}

// Every other entry must hold an empty string, not a null pointer, since EXPECT_STREQ treats null
// and "" as different.
TEST(ServiceTable, OnlyKazaaCarriesANote) {
    for (const ServiceEntry& e : ServiceTable()) {
        if (std::string_view(e.name) == "kazaa")
            EXPECT_STREQ(e.note, "KaZaa Media Desktop");
        else
            EXPECT_STREQ(e.note, "") << e.name;
    }
}

TEST(ServiceTable, ThirtySevenDescriptionsAreRussian) {
    auto table = ServiceTable();
    auto russian = std::count_if(table.begin(), table.end(),
                                 [](const ServiceEntry& e) { return HasNonAscii(e.description); });
    EXPECT_EQ(russian, 37);
}

// Doubled or trailing blanks and run-together words are part of the expected text, so the table
// must keep each description exactly as stored.
TEST(ServiceTable, QuotedDescriptionsKeepTheirBlanks) {
    struct Case {
        int32_t port;
        const char* name;
        const char* description;
    };
    const Case cases[] = {
        {18, "msp", "Посылка сообщения    "},
        {57, "mtp", "Передача почтыПротокол"},
        {64, "covia", "Интегратор Связи          (CI)"},
        {143, "imap", "Internet Доступ сообщений Прот-л"},
        {152, "bftp", "Фоновая программы передачи файла "},
        {179, "bgp", "Ограничить Межсетевой  "},
        {218, "mpp", "Netix Отправка сообщения про-л"},
        {1, "tcpmux", "TCP Port Service Multiplexer"},
        {20, "ftp-data", "File Transfer [Default Data]"},
        {21, "ftp", "File Transfer [Control]"},
        {80, "http", "WWW-HTTP"},
        {443, "https", "Secure Socket Layer"},
        {47624, "directplay", "DirectPlay Server"},
        {387, "aurp", "Appletalk Update-Based Routing Pro."},
        {608, "sift-uft", "Sender-Initiated/Unsolicited File Transfer"},
        {1214, "kazaa", "KaZaa"},
        {3389, "ntserver", "NT Terminal Server"},
    };
    for (const Case& c : cases) {
        const ServiceEntry* e = FindByPort(c.port);
        ASSERT_NE(e, nullptr) << c.port;
        EXPECT_STREQ(e->name, c.name);
        EXPECT_STREQ(e->description, c.description) << c.name;
    }
}

// Ports 0, 8, 81 and 65535 are not listed and come back as plain numbers; with serviceNames false,
// even a listed port such as 80 gives "80".
TEST(GetServiceName, NamesKnownPortsAndNumbersTheRest) {
    struct Case {
        int32_t port;
        bool serviceNames;
        const char* expected;
    };
    const Case cases[] = {
        {80, true, "http"},     {1214, true, "kazaa"},    {47624, true, "directplay"},
        {1, true, "tcpmux"},    {3, true, "compressnet"}, {8080, true, "http-proxy"},
        {8, true, "8"},         {81, true, "81"},         {47625, true, "47625"},
        {0, true, "0"},         {80, false, "80"},        {47624, false, "47624"},
        {65535, true, "65535"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetServiceName(c.port, c.serviceNames), c.expected)
            << c.port << (c.serviceNames ? " with names" : " without names");
}

// Because the ports are unique, each entry's own port must map back to that entry's name.
TEST(GetServiceName, FindsEveryEntryOfTheTable) {
    for (const ServiceEntry& e : ServiceTable()) EXPECT_EQ(GetServiceName(e.port, true), e.name);
}

}  // namespace
}  // namespace tarvex

/*
 * Checks the host-information texts. DescribeHost looks a name or dotted address up in a HostCache
 * and fills a HostInfo with name, address, class, region, domain and web-server strings.
 * RegionText and AddressClassText derive their texts from the first octet, and DomainText derives
 * its text from a name ending. It also checks that the country table is ordered and unique, and
 * checks the banner text of the cache viewer.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "core/CountryTable.h"
#include "core/HostCache.h"
#include "core/HostCacheViewer.h"
#include "core/HostInfo.h"
#include "fakes/FakePlatform.h"

namespace tarvex::test {
namespace {

TEST(HostInfo, EveryFieldFollowsWhatTheCacheKnows) {
    HostCache cache;
    cache.Add(Addr("195.20.0.5"), "www.example.com");
    cache.Add(Addr("130.1.2.3"), "uni.example.de");
    cache.Add(Addr("200.1.2.3"), "shop.example.COM");
    cache.Add(Addr("201.1.2.3"), "x.example.eu");
    cache.Add(Addr("150.1.2.3"), "plainhost");
    cache.Add(Addr("198.51.100.7"), "late.example.org");
    cache.SetWebServer(Addr("198.51.100.7"), "Apache/2.4");
    cache.Add(Addr("203.0.113.9"), "tiny.example.net");
    // "X" is under two characters, so that host's banner shows as "-".
    cache.SetWebServer(Addr("203.0.113.9"), "X");

    const struct {
        const char* text;
        HostInfo shown;
    } cases[] = {
        {"localhost", {"localhost", "127.0.0.1", "Class A", "-", "-", "-"}},
        {"10.1.2.3", {"-", "10.1.2.3", "Class A", "-", "-", "-"}},
        {"195.1.2.3", {"-", "195.1.2.3", "Class C", "Europe", "-", "-"}},
        {"224.0.0.1", {"-", "224.0.0.1", "-", "Multicast", "-", "-"}},
        {"255.1.2.3", {"-", "255.1.2.3", "-", "Reserved", "-", "-"}},
        {"www.example.com",
         {"www.example.com", "195.20.0.5", "Class C", "Europe", "Commercial", "-"}},
        {"uni.example.de", {"uni.example.de", "130.1.2.3", "Class B", "-", "Germany", "-"}},
        {"shop.example.COM",
         {"shop.example.COM", "200.1.2.3", "Class C", "Central/South America", "??", "-"}},
        {"x.example.eu",
         {"x.example.eu", "201.1.2.3", "Class C", "Central/South America", "??", "-"}},
        {"plainhost", {"plainhost", "150.1.2.3", "Class B", "-", "-", "-"}},
        // Built while the name was unknown: the address is all the dialog goes by.
        {"198.51.100.7", {"-", "198.51.100.7", "Class C", "North America", "-", "Apache/2.4"}},
        {"203.0.113.9", {"-", "203.0.113.9", "Class C", "Pacific Rim", "-", "-"}},
        // Neither a cached name nor an address.
        {"no-such-host", {"-", "255.255.255.255", "-", "Reserved", "-", ""}},
    };
    for (const auto& c : cases) {
        // Each field is compared on its own, so a failure names both the field and the input text.
        const HostInfo info = DescribeHost(cache, c.text);
        EXPECT_EQ(info.hostName, c.shown.hostName) << c.text;
        EXPECT_EQ(info.address, c.shown.address) << c.text;
        EXPECT_EQ(info.addressClass, c.shown.addressClass) << c.text;
        EXPECT_EQ(info.region, c.shown.region) << c.text;
        EXPECT_EQ(info.domain, c.shown.domain) << c.text;
        EXPECT_EQ(info.webServer, c.shown.webServer) << c.text;
    }
}

TEST(HostInfo, RegionsCoverEveryFirstOctetAtTheirEdges) {
    // The octets sit at range edges, such as 191/192 and 223/224, so a shifted boundary fails.
    // Values outside 0..255 give "-".
    const struct {
        int octet;
        const char* region;
    } cases[] = {
        {0, "-"},
        {191, "-"},
        {192, "Multiregional"},
        {193, "Europe"},
        {196, "Reserved"},
        {197, "Reserved"},
        {198, "North America"},
        {200, "Central/South America"},
        {202, "Pacific Rim"},
        {204, "North America"},
        {209, "North America"},
        {210, "Pacific Rim"},
        {212, "Europe"},
        {214, "US-DOD"},
        {215, "US-DOD"},
        {216, "North America"},
        {217, "Europe"},
        {218, "Pacific Rim"},
        {219, "Reserved"},
        {223, "Reserved"},
        {224, "Multicast"},
        {239, "Multicast"},
        {240, "Reserved"},
        {255, "Reserved"},
        {-1, "-"},
        {256, "-"},
    };
    for (const auto& c : cases) EXPECT_STREQ(RegionText(c.octet), c.region) << c.octet;
    const struct {
        int octet;
        const char* addressClass;
    } classes[] = {{0, "Class A"},   {127, "Class A"}, {128, "Class B"}, {191, "Class B"},
                   {192, "Class C"}, {223, "Class C"}, {224, nullptr},   {255, nullptr}};
    for (const auto& c : classes) {
        // AddressClassText returns null from 224 up. Building a std::string from null is
        // undefined, so null is mapped to "(none)" on both sides before comparing.
        const char* shown = AddressClassText(c.octet);
        EXPECT_EQ(shown ? std::string(shown) : "(none)", c.addressClass ? c.addressClass : "(none)")
            << c.octet;
    }
}

TEST(HostInfo, DomainTextsComeFromTheGenericTableThenTheCountryCodes) {
    const struct {
        const char* domain;
        const char* meaning;
    } cases[] = {
        {".com", "Commercial"},
        {".edu", "Educational"},
        {".gov", "Government"},
        {".mil", "Military"},
        {".net", "Network"},
        {".int", "International"},
        {".org", "Organisation"},
        {".se", "Sweden"},
        {".SE", "??"},
        {".eu", "??"},
        {".uk", "United Kingdom"},
        {".gb", "Great Britain"},
        {".mk", "Macedonia "},
        {"com", "??"},
        {"", "??"},
        {".de.", "??"},
    };
    for (const auto& c : cases) EXPECT_EQ(DomainText(c.domain), c.meaning) << c.domain;
}

TEST(CountryTable, Holds241AscendingUniqueLowerCaseCodes) {
    const auto table = CountryTable();
    // 241 entries, running from "ad" to "zw".
    ASSERT_EQ(table.size(), 241u);
    EXPECT_STREQ(table.front().code, "ad");
    EXPECT_STREQ(table.back().code, "zw");
    std::set<std::string> names;
    // Each code must be two lower-case letters, strictly ascending, with a name of at most 28
    // characters and no name repeated.
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::string code = table[i].code;
        ASSERT_EQ(code.size(), 2u) << i;
        EXPECT_TRUE(std::islower(static_cast<unsigned char>(code[0])) &&
                    std::islower(static_cast<unsigned char>(code[1])))
            << code;
        if (i > 0) {
            EXPECT_LT(std::string(table[i - 1].code), code) << i;
        }
        EXPECT_LE(std::string(table[i].name).size(), 28u) << code;
        EXPECT_TRUE(names.insert(table[i].name).second) << table[i].name;
    }
    const struct {
        const char* code;
        const char* name;
    } named[] = {{"su", "USSR"},
                 {"cs", "Czechoslovakia"},
                 {"cz", "Czech Republic"},
                 {"yu", "Yugoslavia"},
                 {"zr", "Zaire"},
                 {"ua", "Ukrainian SSR"},
                 {"by", "Byelorussian SSR"},
                 {"tp", "East Timor"},
                 {"gb", "Great Britain"},
                 {"uk", "United Kingdom"},
                 {"mk", "Macedonia "}};
    for (const auto& n : named) {
        // Entries are looked up the way domains are, with a leading dot.
        const std::string domain = std::string(".") + n.code;
        ASSERT_NE(CountryNameOfDomain(domain), nullptr) << n.code;
        EXPECT_STREQ(CountryNameOfDomain(domain), n.name);
    }
}

TEST(HostCacheViewer, BannersUnderTwoCharactersShowAsNotAvailable) {
    // The viewer shows "N/A" where WebServerOf shows "-". "Ж" is two bytes but one character, so
    // it is still too short.
    EXPECT_EQ(CacheViewerBanner(""), "N/A");
    EXPECT_EQ(CacheViewerBanner("X"), "N/A");
    EXPECT_EQ(CacheViewerBanner("Ж"), "N/A");
    EXPECT_EQ(CacheViewerBanner("IIS"), "IIS");
}

}  // namespace
}  // namespace tarvex::test

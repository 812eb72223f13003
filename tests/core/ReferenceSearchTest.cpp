/*
 * Tests the lookups that find a service entry by name or by a typed port, and a country entry by
 * code or by name. Each lookup returns an optional index into its table. The helpers Service and
 * Country turn that index into "name port" or "code name" text, or "-" when nothing matched, so
 * each case compares a single string. The cases cover letter case, empty input, no match, a number
 * followed by other characters, and the cut at 255 characters. The last test checks the
 * fixed-width count and position texts.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/CountryTable.h"
#include "core/ReferenceSearch.h"
#include "core/ServiceTable.h"

namespace tarvex {
namespace {

// "name port" of the entry a search found, or "-".
std::string Service(std::optional<std::size_t> index) {
    // An empty optional means the search found nothing. Returning "-" lets the no-match cases sit
    // in the same string table as the hits.
    if (!index) return "-";
    // The index is used directly on ServiceTable(), so a search must return positions in that same
    // table.
    const ServiceEntry& e = ServiceTable()[*index];
    return std::string(e.name) + " " + std::to_string(e.port);
}

std::string Country(std::optional<std::size_t> index) {
    if (!index) return "-";
    const CountryEntry& e = CountryTable()[*index];
    return std::string(e.code) + " " + e.name;
}

// The cases show a prefix match that ignores letter case, where the first entry in table order
// wins: "q" gives qotd and "COMPRESS" gives compressnet. Empty text matches the first entry,
// tcpmux. A space inside the typed text is part of the prefix ("msn m"). Text longer than any name
// ("http-proxyx") or non-ASCII text matches nothing.
TEST(ReferenceSearch, ServiceByNameFindsTheFirstBeginningLetterCaseAside) {
    const struct {
        const char* typed;
        const char* found;
    } cases[] = {
        {"napster", "napster 6699"},
        {"COMPRESS", "compressnet 2"},
        {"http", "http 80"},
        {"q", "qotd 17"},
        {"zz", "-"},
        {"", "tcpmux 1"},
        {"msn m", "msn messenger 1863"},
        {"http-proxyx", "-"},
        {"Ж", "-"},
    };
    for (const auto& c : cases) EXPECT_EQ(Service(FindServiceByName(c.typed)), c.found) << c.typed;
}

// Only an exact port value matches, so "8" and "808" find nothing even though 80 and 8080 exist.
// Digits followed by other characters are read as their number ("80abc" gives http 80). A leading
// sign, or no digits at all, gives no match.
TEST(ReferenceSearch, ServiceByPortReadsALeadingNumber) {
    const struct {
        const char* typed;
        const char* found;
    } cases[] = {
        {"8", "-"},
        {"80", "http 80"},
        {"808", "-"},
        {"8080", "http-proxy 8080"},
        {"80abc", "http 80"},
        {"-80", "-"},
        {"", "-"},
        {"abc", "-"},
        {"47624", "directplay 47624"},
        {"47625", "-"},
    };
    for (const auto& c : cases) EXPECT_EQ(Service(FindServiceByPort(c.typed)), c.found) << c.typed;
}

// Each case carries its search function, so code and name searches share one loop. Empty text
// finds the first entry, "ad", with either search. A trailing space in the typed name must also
// match, as "MACEDONIA " finds "Macedonia ".
TEST(ReferenceSearch, CountryByNameAndByCode) {
    const struct {
        std::optional<std::size_t> (*find)(std::string_view);
        const char* typed;
        const char* found;
    } cases[] = {
        {FindCountryByCode, "s", "sa Saudi Arabia"},
        {FindCountryByCode, "SE", "se Sweden"},
        {FindCountryByCode, "sex", "-"},
        {FindCountryByCode, "u", "ua Ukrainian SSR"},
        {FindCountryByCode, "", "ad Andorra"},
        {FindCountryByCode, "q", "qa Qatar"},
        {FindCountryByName, "united", "ae United Arab Emirates"},
        {FindCountryByName, "ger", "de Germany"},
        {FindCountryByName, "", "ad Andorra"},
        {FindCountryByName, "zz", "-"},
        {FindCountryByName, "MACEDONIA ", "mk Macedonia "},
    };
    for (const auto& c : cases) EXPECT_EQ(Country(c.find(c.typed)), c.found) << c.typed;
}

// Only the first 255 characters are read. "tcpmux" plus 249 x's is exactly 255 long and matches
// nothing because all of it is compared. With 255 zeros before "80", the cut leaves only zeros and
// finds nothing. With 253 zeros the "80" still lies inside the 255 and is read as port 80.
TEST(ReferenceSearch, OnlyTheFirst255CharactersAreRead) {
    const std::string longName = "tcpmux" + std::string(249, 'x');  // 255 characters
    EXPECT_EQ(Service(FindServiceByName(longName)), "-");
    EXPECT_EQ(Service(FindServiceByName(std::string(255, 'a').substr(0, 0))), "tcpmux 1");
    const std::string port = std::string(255, '0') + "80";  // the 80 lies beyond the cut
    EXPECT_EQ(Service(FindServiceByPort(port)), "-");
    EXPECT_EQ(Service(FindServiceByPort(std::string(253, '0') + "80")), "http 80");
}

// Numbers are padded to a fixed width, and the position is shown one-based: index 0 of 241 reads
// as entry 1.
TEST(ReferenceSearch, CountAndPositionTexts) {
    EXPECT_EQ(BrowserCountText(179), "База содержит     179 входов ");
    EXPECT_EQ(BrowserPositionText(0, 241), "Показ входа      1 от 241");
    EXPECT_EQ(BrowserPositionText(178, 179), "Показ входа      179 от 179");
}

}  // namespace
}  // namespace tarvex

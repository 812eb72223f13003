/*
 * Checks HostCache, a table of address, name and web-server slots whose slot 0 holds localhost,
 * through its public calls. Each test gets a fresh fixture cache, fills it with Add, and reads it
 * back with NextSlot, Slot, NameOf, AddressOf and WebServerOf. The tests cover the reset by Init,
 * reuse of slots from slot 1 once the table is full, and refusal of repeated or empty names and of
 * the addresses 0 and all-ones. They also cover cutting long texts at a UTF-8 character boundary,
 * and an IPv6 table reached through Ipv6 that follows the same rules and that Init also resets.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/HostCache.h"
#include "fakes/FakePlatform.h"

namespace tarvex {
namespace {

using test::Addr;

// A distinct address per host number.
uint32_t HostAddr(int i) {
    std::string dotted = "10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256);
    return Addr(dotted.c_str());
}

std::string HostName(int i) { return "host" + std::to_string(i) + ".example"; }

// True when `at` is past the end, or when the byte there is not a continuation byte (top bits 10).
// For example, 0xD1 & 0xC0 is 0xC0, which is a boundary, while 0x8F & 0xC0 is 0x80, which is not.
bool IsUtf8Boundary(const std::string& text, std::size_t at) {
    return at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

class HostCacheTest : public ::testing::Test {
  protected:
    // Adds hosts 1..count: with localhost that fills slots 0..count.
    void Fill(int count) {
        // Host i lands in slot i, so Fill(127) leaves NextSlot at 128, the full state that the
        // wrap tests start from.
        for (int i = 1; i <= count; ++i) cache.Add(HostAddr(i), HostName(i));
    }

    // A new fixture is built for each TEST_F, so every test starts with only localhost cached.
    HostCache cache;
};

TEST_F(HostCacheTest, StartsWithLocalhostOnly) {
    EXPECT_EQ(cache.NextSlot(), 1);
    EXPECT_EQ(cache.Slot(0).address, Addr("127.0.0.1"));
    EXPECT_EQ(cache.Slot(0).hostName, "localhost");
    EXPECT_EQ(cache.AddressOf("localhost"), Addr("127.0.0.1"));
    ASSERT_NE(cache.NameOf(Addr("127.0.0.1")), nullptr);
    EXPECT_EQ(*cache.NameOf(Addr("127.0.0.1")), "localhost");
}

TEST_F(HostCacheTest, InitForgetsEverythingButLocalhost) {
    Fill(5);
    cache.Init();
    EXPECT_EQ(cache.NextSlot(), 1);
    EXPECT_EQ(cache.NameOf(HostAddr(1)), nullptr);
    EXPECT_EQ(cache.AddressOf(HostName(1)), 0u);
}

TEST_F(HostCacheTest, FullCacheReusesSlotsFromOneOldestFirst) {
    Fill(127);
    ASSERT_EQ(cache.NextSlot(), 128);
    EXPECT_EQ(cache.Slot(127).hostName, HostName(127));
    // Host 1 gets a banner first, so the test can show that reusing slot 1 drops the old banner
    // instead of carrying it over.
    cache.SetWebServer(HostAddr(1), "Apache/1.3");

    // With NextSlot at 128 the next add overwrites slot 1, never slot 0, and NextSlot moves on to
    // 2.
    cache.Add(HostAddr(128), HostName(128));
    EXPECT_EQ(cache.NextSlot(), 2);
    EXPECT_EQ(cache.Slot(1).hostName, HostName(128));
    EXPECT_EQ(cache.Slot(1).webServer, "");
    EXPECT_EQ(cache.NameOf(HostAddr(1)), nullptr);
    // A cached host with an empty banner still yields a value, shown as "-".
    EXPECT_EQ(*cache.WebServerOf(HostAddr(128)), "-");

    cache.Add(HostAddr(129), HostName(129));
    EXPECT_EQ(cache.NextSlot(), 3);
    EXPECT_EQ(cache.Slot(2).hostName, HostName(129));
    EXPECT_EQ(cache.Slot(0).hostName, "localhost");
}

TEST_F(HostCacheTest, RefusedHostAtTheWrapStillMovesTheIndexToOne) {
    Fill(127);
    // HostName(50) already sits in slot 50, so this add is refused. NextSlot still wraps from 128
    // to 1, and slot 1 keeps host 1.
    cache.Add(HostAddr(500), HostName(50));  // name already cached
    EXPECT_EQ(cache.NextSlot(), 1);
    EXPECT_EQ(cache.Slot(1).hostName, HostName(1));

    // The next accepted add then lands in slot 1.
    cache.Add(HostAddr(501), HostName(501));
    EXPECT_EQ(cache.NextSlot(), 2);
    EXPECT_EQ(cache.Slot(1).hostName, HostName(501));
}

TEST_F(HostCacheTest, NamesAreUniqueWhateverTheAddress) {
    // Uniqueness is by name alone: a new address under the name localhost is refused, and the
    // count stays at 1.
    cache.Add(Addr("192.0.2.7"), "localhost");
    EXPECT_EQ(cache.NextSlot(), 1);
    EXPECT_EQ(cache.NameOf(Addr("192.0.2.7")), nullptr);

    // Empty slots have empty names, so an empty name is refused too.
    cache.Add(Addr("192.0.2.6"), "");
    EXPECT_EQ(cache.NextSlot(), 1);

    cache.Add(Addr("192.0.2.8"), "a.example");
    // Refused because the name repeats, even though the address differs.
    cache.Add(Addr("192.0.2.9"), "a.example");
    EXPECT_EQ(cache.NextSlot(), 2);
    EXPECT_EQ(cache.NameOf(Addr("192.0.2.9")), nullptr);
}

TEST_F(HostCacheTest, AddressesMayRepeatAndTheLowestSlotAnswers) {
    // Two names for one address fill two slots. The expected results show NameOf and SetWebServer
    // acting only on the lower slot, slot 1, while AddressOf still finds the second name.
    cache.Add(Addr("192.0.2.8"), "first.example");
    cache.Add(Addr("192.0.2.8"), "second.example");
    EXPECT_EQ(cache.NextSlot(), 3);
    EXPECT_EQ(*cache.NameOf(Addr("192.0.2.8")), "first.example");
    EXPECT_EQ(cache.AddressOf("second.example"), Addr("192.0.2.8"));

    cache.SetWebServer(Addr("192.0.2.8"), "nginx");
    EXPECT_EQ(cache.Slot(1).webServer, "nginx");
    EXPECT_EQ(cache.Slot(2).webServer, "");
}

TEST_F(HostCacheTest, ZeroAndAllOnesAreNeverCachedOrMatched) {
    // Both special addresses are refused by Add. They give no value at all from WebServerOf,
    // unlike the "-" for cached hosts, and SetWebServer on them changes no slot.
    for (uint32_t address : {0u, 0xFFFFFFFFu}) {
        cache.Add(address, "odd.example");
        EXPECT_EQ(cache.NameOf(address), nullptr);
        EXPECT_FALSE(cache.WebServerOf(address).has_value());
        cache.SetWebServer(address, "banner");
    }
    EXPECT_EQ(cache.NextSlot(), 1);
    EXPECT_EQ(cache.AddressOf("odd.example"), 0u);
    // Every slot up to kSlots is checked, including unused ones.
    for (int i = 0; i < HostCache::kSlots; ++i) EXPECT_EQ(cache.Slot(i).webServer, "") << i;
}

TEST_F(HostCacheTest, AddressOfMatchesWholeNamesExactly) {
    cache.Add(Addr("192.0.2.8"), "Host.Example");
    EXPECT_EQ(cache.AddressOf("Host.Example"), Addr("192.0.2.8"));
    EXPECT_EQ(cache.AddressOf("host.example"), 0u);
    EXPECT_EQ(cache.AddressOf("Host"), 0u);
    EXPECT_EQ(cache.AddressOf("LOCALHOST"), 0u);
    EXPECT_EQ(cache.AddressOf(""), 0u);
}

TEST_F(HostCacheTest, WebServerNeedsTwoCharacters) {
    struct Case {
        const char* banner;
        const char* shown;
    };
    // Banners under two characters show as "-". "é" is two bytes but one character, so the limit
    // counts characters, not bytes.
    const Case cases[] = {
        {"", "-"}, {"A", "-"}, {"é", "-"}, {"Ab", "Ab"}, {"Microsoft-IIS/5.0", "Microsoft-IIS/5.0"},
    };
    const uint32_t host = Addr("192.0.2.8");
    cache.Add(host, "web.example");
    for (const Case& c : cases) {
        cache.SetWebServer(host, c.banner);
        EXPECT_EQ(*cache.WebServerOf(host), c.shown) << '"' << c.banner << '"';
    }
    // An uncached ordinary address still gets a value, "-", unlike 0 or all-ones.
    EXPECT_EQ(*cache.WebServerOf(Addr("192.0.2.99")), "-");
}

TEST_F(HostCacheTest, SetWebServerOnAnUncachedAddressChangesNothing) {
    cache.SetWebServer(Addr("192.0.2.99"), "Apache");
    for (int i = 0; i < HostCache::kSlots; ++i) EXPECT_EQ(cache.Slot(i).webServer, "") << i;
}

TEST_F(HostCacheTest, LongTextsAreCutWithoutSplittingACharacter) {
    struct Case {
        std::string text;
        std::size_t kept;
    };
    std::string cyrillic;
    // Each "я" is two bytes, so cyrillic is 200 bytes long.
    for (int i = 0; i < 100; ++i) cyrillic += "я";  // two bytes each
    // Texts are cut to at most 127 bytes. After "a", the 63rd Cyrillic character ends exactly at
    // 127. After "ab", byte 127 would split one, so 126 are kept. After "abc", 3 + 62 * 2 = 127.
    const Case cases[] = {
        {std::string(127, 'a'), 127}, {std::string(200, 'a'), 127},
        {"a" + cyrillic, 127},   // 1 + 63 * 2 ends on a boundary
        {"ab" + cyrillic, 126},  // byte 127 would split a character
        {"abc" + cyrillic, 127},      {"ab" + std::string("€"), 5},  // short texts are kept whole
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case uses a new address, and Init clears the cache afterwards. The first two cases
        // both cut to 127 'a's and would otherwise be refused as a repeated name.
        const uint32_t host = HostAddr(++n);
        cache.Add(host, c.text);
        cache.SetWebServer(host, c.text);
        const std::string* name = cache.NameOf(host);
        ASSERT_NE(name, nullptr) << n;
        EXPECT_EQ(*name, c.text.substr(0, c.kept)) << n;
        // The cut length must fall on a character boundary of the original text.
        EXPECT_TRUE(IsUtf8Boundary(c.text, name->size())) << n;
        EXPECT_EQ(*cache.WebServerOf(host), c.text.substr(0, c.kept)) << n;
        cache.Init();
    }
}

TEST_F(HostCacheTest, NamesEqualAfterCuttingCountAsTheSame) {
    // Both names cut to the same 127 x's, so the second one is refused as a repeat, and AddressOf
    // on the bare stem finds the first.
    std::string stem(127, 'x');
    cache.Add(Addr("192.0.2.8"), stem + "one");
    cache.Add(Addr("192.0.2.9"), stem + "two");
    EXPECT_EQ(cache.NextSlot(), 2);
    EXPECT_EQ(cache.AddressOf(stem), Addr("192.0.2.8"));
}

// IPv6 hosts: a second table with the same rules, ::1 as its localhost; names are unique
// within each table, so a host named in both families is cached in both.
TEST(Ipv6HostTable, KeepsTheSameRulesBesideTheIpv4Table) {
    // The first four bytes are fixed and i goes in the last two, so each i up to 65535 gives a
    // distinct address.
    const auto v6 = [](int i) {
        Ipv6Address a{0x20, 0x01, 0x0d, 0xb8};
        a[14] = static_cast<uint8_t>(i >> 8);
        a[15] = static_cast<uint8_t>(i & 0xFF);
        return a;
    };
    HostCache cache;
    // The table is a reference into cache, which is why cache.Init also resets it.
    HostTable<Ipv6Address>& table = cache.Ipv6();
    const Ipv6Address loopback{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    ASSERT_EQ(table.NextSlot(), 1);
    ASSERT_NE(table.NameOf(loopback), nullptr);
    EXPECT_EQ(*table.NameOf(loopback), "localhost");

    cache.Add(Addr("10.0.0.1"), "dual.example");
    table.Add(v6(1), "dual.example");
    ASSERT_NE(table.NameOf(v6(1)), nullptr);
    EXPECT_EQ(table.AddressOf("dual.example"), v6(1));
    table.Add(v6(2), "dual.example");
    EXPECT_EQ(table.NameOf(v6(2)), nullptr) << "unique within the table";

    Ipv6Address ones;
    ones.fill(0xFF);
    // The all-zero and all-ones IPv6 addresses are refused, just as 0 and 0xFFFFFFFF are for IPv4.
    table.Add(Ipv6Address{}, "zero.example");
    table.Add(ones, "ones.example");
    EXPECT_EQ(table.NextSlot(), 2);
    EXPECT_EQ(table.NameOf(Ipv6Address{}), nullptr);

    // Full: slot 1 is reused first, slot 0 never.
    for (int i = 2; i <= 127; ++i) table.Add(v6(i), HostName(i));
    ASSERT_EQ(table.NextSlot(), 128);
    table.Add(v6(128), HostName(128));
    EXPECT_EQ(table.NextSlot(), 2);
    EXPECT_EQ(table.Slot(1).address, v6(128));
    EXPECT_EQ(table.NameOf(v6(1)), nullptr);
    EXPECT_EQ(*table.NameOf(loopback), "localhost");
    // The IPv4 count is still 2 from the dual.example add; the IPv6 wrap does not touch it.
    EXPECT_EQ(cache.NextSlot(), 2) << "the IPv4 table keeps its own count";

    cache.Init();
    EXPECT_EQ(table.NextSlot(), 1);
    EXPECT_EQ(table.NameOf(v6(128)), nullptr);
}

}  // namespace
}  // namespace tarvex

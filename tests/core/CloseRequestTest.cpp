// The close helper's request: one strict format in, the same format out.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CloseRequest.h"
#include "fakes/FakePlatform.h"

namespace tarvex::test {
namespace {

// Views point into `arguments`, which outlives the call, so ParseCloseRequest reads the caller's
// strings directly.
std::optional<SocketTuple> Parse(const std::vector<std::string>& arguments) {
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    return ParseCloseRequest(views);
}

// inet_pton fills only the first 4 bytes of the zeroed 16-byte array, so an IPv4 expectation has
// 12 trailing zero bytes to match the tuple's layout.
std::array<uint8_t, 16> V4(const char* text) {
    std::array<uint8_t, 16> out{};
    EXPECT_EQ(::inet_pton(AF_INET, text, out.data()), 1) << text;
    return out;
}

// Fills all 16 bytes. EXPECT is used rather than ASSERT because this helper returns a value, and a
// bad literal still gets reported.
std::array<uint8_t, 16> V6(const char* text) {
    std::array<uint8_t, 16> out{};
    EXPECT_EQ(::inet_pton(AF_INET6, text, out.data()), 1) << text;
    return out;
}

// The accepted forms cover ports at both bounds (0 and 65535), uppercase hex and unshortened IPv6
// groups, and an IPv4 tail inside IPv6.
TEST(CloseRequestTest, WellFormedRequestsGiveTheirTuple) {
    using F = SocketTuple::Family;
    const struct {
        std::vector<std::string> arguments;
        // The local address and port come before the remote ones, in the same order as the
        // arguments.
        SocketTuple expected;
    } cases[] = {
        {{"tcp4", "127.0.0.1", "40000", "127.0.0.2", "80"},
         {F::Ipv4, V4("127.0.0.1"), V4("127.0.0.2"), 40000, 80}},
        // A listener's remote end, and the bounds of the numbers.
        {{"tcp4", "0.0.0.0", "65535", "0.0.0.0", "0"},
         {F::Ipv4, V4("0.0.0.0"), V4("0.0.0.0"), 65535, 0}},
        {{"tcp4", "255.255.255.255", "1", "10.0.0.9", "443"},
         {F::Ipv4, V4("255.255.255.255"), V4("10.0.0.9"), 1, 443}},
        {{"tcp6", "::1", "5000", "::1", "6000"}, {F::Ipv6, V6("::1"), V6("::1"), 5000, 6000}},
        {{"tcp6", "fe80::1:2", "22", "2001:DB8:0:0:0:0:0:ff", "1"},
         {F::Ipv6, V6("fe80::1:2"), V6("2001:db8::ff"), 22, 1}},
        {{"tcp6", "::ffff:127.0.0.1", "8080", "::", "0"},
         {F::Ipv6, V6("::ffff:127.0.0.1"), V6("::"), 8080, 0}},
        // The longest address text the format allows.
        {{"tcp6", "0000:0000:0000:0000:0000:ffff:255.255.255.255", "1", "1::", "2"},
         {F::Ipv6, V6("::ffff:255.255.255.255"), V6("1::"), 1, 2}},
    };
    // Each case is labelled by its local address text.
    for (const auto& c : cases) {
        const auto tuple = Parse(c.arguments);
        ASSERT_TRUE(tuple.has_value()) << c.arguments[1];
        EXPECT_EQ(*tuple, c.expected) << c.arguments[1];
        // Written back, the request reads the same.
        EXPECT_EQ(Parse(CloseRequestArguments(*tuple)), tuple) << c.arguments[1];
    }
}

// Refused inputs include a wrong part count, and ports that are signed, zero-led, hexadecimal,
// blank-padded or above 65535. A family word other than lowercase tcp4 or tcp6 is refused, as are
// non-strict dotted quads and mixed families. IPv6 brackets, zones and malformed group text fail
// too. Non-ASCII look-alike characters, 100000-character parts and an embedded NUL are also
// refused.
TEST(CloseRequestTest, AnythingElseIsRefused) {
    // Long enough that each padded part exceeds any length the format allows.
    const std::string longText(100000, '1');
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"tcp4", "127.0.0.1", "1", "127.0.0.1"},            // a part missing
        {"tcp4", "127.0.0.1", "1", "127.0.0.1", "2", "3"},  // a part too many
        {"tcp4", "127.0.0.1", "1", "127.0.0.1", "2", ""},   // an empty extra part
        {"tcp4", "127.0.0.1", "65536", "127.0.0.1", "2"},   // port above 65535
        {"tcp4", "127.0.0.1", "1", "127.0.0.1", "99999999999999999999"},
        {"tcp4", "127.0.0.1", "-1", "127.0.0.1", "2"},  // sign
        {"tcp4", "127.0.0.1", "+1", "127.0.0.1", "2"},
        {"tcp4", "127.0.0.1", "01", "127.0.0.1", "2"},    // leading zero
        {"tcp4", "127.0.0.1", "0x10", "127.0.0.1", "2"},  // hexadecimal
        {"tcp4", "127.0.0.1", "", "127.0.0.1", "2"},      // empty port
        {"tcp4", "127.0.0.1", " 1", "127.0.0.1", "2"},    // blanks
        {"tcp4", "127.0.0.1 ", "1", "127.0.0.1", "2"},
        {"tcp4", "127.0. 0.1", "1", "127.0.0.1", "2"},
        {"tcp4", "127.0.0.1 1", "127.0.0.1", "2", "3"},  // two parts in one
        {"udp4", "127.0.0.1", "1", "127.0.0.1", "2"},    // not TCP
        {"udp", "127.0.0.1", "1", "127.0.0.1", "2"},
        {"TCP4", "127.0.0.1", "1", "127.0.0.1", "2"},
        {"tcp", "127.0.0.1", "1", "127.0.0.1", "2"},
        {"tcp4", "127.0.0.256", "1", "127.0.0.1", "2"},  // dotted quads
        {"tcp4", "127.0.0", "1", "127.0.0.1", "2"},
        {"tcp4", "127.0.0.1.5", "1", "127.0.0.1", "2"},
        {"tcp4", "127.00.0.1", "1", "127.0.0.1", "2"},
        {"tcp4", "127..0.1", "1", "127.0.0.1", "2"},
        {"tcp4", "0x7f.0.0.1", "1", "127.0.0.1", "2"},
        {"tcp4", "2130706433", "1", "127.0.0.1", "2"},
        {"tcp4", "::1", "1", "127.0.0.1", "2"},  // family mixed
        {"tcp6", "127.0.0.1", "1", "::1", "2"},
        {"tcp6", "[::1]", "1", "::1", "2"},  // brackets, zones
        {"tcp6", "fe80::1%lo", "1", "::1", "2"},
        {"tcp6", ":::1", "1", "::1", "2"},  // IPv6 text
        {"tcp6", "1::2::3", "1", "::1", "2"},
        {"tcp6", "1:2:3:4:5:6:7:8:9", "1", "::1", "2"},
        {"tcp6", "1:2:3:4::5:6:7:8", "1", "::1", "2"},
        {"tcp6", "12345::", "1", "::1", "2"},
        {"tcp6", "::1:", "1", "::1", "2"},
        {"tcp6", ":1::", "1", "::1", "2"},
        {"tcp6", "::ffff:1.2.3", "1", "::1", "2"},
        {"tcp6", "g::", "1", "::1", "2"},
        {"tcp4", "127.0.0.١", "1", "127.0.0.1", "2"},  // non-ASCII
        {"tсp4", "127.0.0.1", "1", "127.0.0.1", "2"},  // Cyrillic "с"
        {"tcp4", "127.0.0.1", "８０", "127.0.0.1", "2"},
        {"tcp4", longText, "1", "127.0.0.1", "2"},  // very long
        {"tcp4", "127.0.0.1", longText, "127.0.0.1", "2"},
        {"tcp4", "127.0.0.1", "1", "127.0.0.1", "2" + longText},
        {"tcp4" + longText, "127.0.0.1", "1", "127.0.0.1", "2"},
        {"tcp4", std::string("127.0.0.1\0", 10), "1", "127.0.0.1", "2"},
    };
    for (const auto& arguments : cases) {
        std::string shown;
        // Each argument is cut to 50 characters so the long cases do not flood the output, and
        // brackets make empty or blank-padded parts visible.
        for (const auto& a : arguments) shown += "[" + a.substr(0, 50) + "]";
        EXPECT_FALSE(Parse(arguments).has_value()) << shown;
    }
}

// ParseIpv6Text is compared byte for byte with inet_pton on compressed runs at the start, middle
// and end, on mixed-case hex, and on embedded IPv4.
TEST(CloseRequestTest, IPv6TextReadsAsTheSystemReadsIt) {
    for (const char* text : {"::", "::1", "1::", "1:2:3:4:5:6:7:8", "1:2:3:4:5:6::8", "1::8",
                             "::ffff:10.0.0.1", "64:ff9b::192.0.2.33", "ABCD:ef01::0a0B",
                             "0:0:0:0:0:0:1.2.3.4", "1:2:3:4:5:6:7::", "::2:3:4:5:6:7:8"}) {
        const auto bytes = ParseIpv6Text(text);
        ASSERT_TRUE(bytes.has_value()) << text;
        EXPECT_EQ(*bytes, V6(text)) << text;
    }
}

TEST(CloseRequestTest, ATableEntryBecomesItsIpv4Tuple) {
    // The tuple built from a fake TCP table entry writes back as a tcp4 request, with the local
    // end before the remote end.
    const SocketTuple tuple = TupleOfEntry(Tcp(5, "10.0.0.2", 40000, "10.0.0.9", 443));
    EXPECT_EQ(CloseRequestArguments(tuple),
              (std::vector<std::string>{"tcp4", "10.0.0.2", "40000", "10.0.0.9", "443"}));
}

}  // namespace
}  // namespace tarvex::test

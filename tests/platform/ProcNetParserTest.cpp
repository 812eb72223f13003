#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fakes/FakePlatform.h"
#include "platform/EntryCompare.h"
#include "platform/RecordedData.h"
#include "platform/linux/ProcNetParser.h"

namespace tarvex::test {
namespace {

constexpr const char* kListener =
    "   0: 0100007F:B32F 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 "
    "12270 1 00000000c57e4d63 100 0 0 10 0\n";

TEST(ProcNetParser, RecordedTcpGivesEveryIpv4Row) {
    std::vector<TcpEntry> entries;
    ParseProcNetTcp(RecordedText("proc/net/tcp"), entries);
    const std::vector<TcpEntry> expected = {
        Tcp(2, "127.0.0.1", 45871, "0.0.0.0", 0),
        Tcp(2, "0.0.0.0", 2024, "0.0.0.0", 0),
        Tcp(5, "127.0.0.2", 45872, "127.0.0.1", 45871),
        Tcp(5, "127.0.0.1", 45871, "127.0.0.2", 45872),
    };
    EXPECT_EQ(entries, expected);
}

TEST(ProcNetParser, RecordedTcp6KeepsOnlyMappedRowsAsIpv4) {
    std::vector<TcpEntry> entries;
    ParseProcNetTcp(RecordedText("proc/net/tcp6"), entries);
    const std::vector<TcpEntry> expected = {
        Tcp(2, "127.0.0.1", 45875, "0.0.0.0", 0),  // the ::1 listener is left out
        Tcp(5, "127.0.0.1", 52760, "127.0.0.1", 45875),
        Tcp(5, "127.0.0.1", 45875, "127.0.0.1", 52760),
    };
    EXPECT_EQ(entries, expected);
}

TEST(ProcNetParser, RecordedUdpAndUdp6) {
    std::vector<UdpEntry> entries;
    ParseProcNetUdp(RecordedText("proc/net/udp"), entries);
    ParseProcNetUdp(RecordedText("proc/net/udp6"), entries);
    const std::vector<UdpEntry> expected = {
        Udp("127.0.0.1", 45873),  // bound, not connected
        Udp("127.0.0.3", 45874),  // connected
        Udp("127.0.0.1", 45877),  // mapped; the ::1 socket is left out
    };
    EXPECT_EQ(entries, expected);
}

// A state the table has no place for (0: none) drops the TCP row.
TEST(ProcNetParser, LinuxStatesBecomeTableStates) {
    const struct {
        const char* hex;
        uint32_t state;
    } cases[] = {
        {"01", 5}, {"02", 3},  {"03", 4}, {"04", 6}, {"05", 7}, {"06", 11}, {"07", 1},
        {"08", 8}, {"09", 10}, {"0A", 2}, {"0B", 9}, {"0C", 4}, {"00", 0},  {"0D", 0},
    };
    for (const auto& c : cases) {
        std::string line = kListener;
        line.replace(line.find(" 0A ") + 1, 2, c.hex);
        std::vector<TcpEntry> entries;
        ParseProcNetTcp(line, entries);
        ASSERT_EQ(entries.size(), c.state ? 1u : 0u) << c.hex;
        if (c.state) {
            EXPECT_EQ(entries[0].state, c.state) << c.hex;
        }
    }
}

TEST(ProcNetParser, MalformedLinesAreSkipped) {
    const char* cases[] = {
        "   0: 0100007F:B32F 00000000:0000 0",      // cut inside the state
        "   0: 0100007F:B32F 00000000:0000",        // cut before the state
        "   0: 0100007F:B32F 00000000:00",          // cut inside a port
        "   0: 0100007F:B3",                        // cut inside the local port
        "   0: 0100007",                            // cut inside the local address
        "   0:",                                    // only the slot
        "   0: 0100007G:B32F 00000000:0000 0A 0",   // bad hex in the address
        "   0: 0100007F:B3ZF 00000000:0000 0A 0",   // bad hex in a port
        "   0: 0100007F:-32F 00000000:0000 0A 0",   // sign in a port
        "   0: 0100007F:B32F 00000000:0000 XA 0",   // bad hex in the state
        "   0: 100007F:B32F 00000000:0000 0A 0",    // address one digit short
        "   0: 0100007F:B32F1 00000000:0000 0A 0",  // port one digit long
        "   0: 0100007F B32F 00000000:0000 0A 0",   // no colon in the endpoint
        "   x: 0100007F:B32F 00000000:0000 0A 0",   // slot not a number
        "0100007F:B32F 00000000:0000 0A 0",         // no slot
        "   0: 00000000000000000000000001000000:B334 00000000000000000000000000000000:0000 0A",
        "   0: 0000000000000000FFFF00000100007F:B333 00000000000000000000000001000000:0000 0A",
        "   0: 0000000000000000FFFF00000100007:B333 00000000000000000000000000000000:0000 0A",
        "",
    };
    for (const char* line : cases) {
        std::vector<TcpEntry> tcp;
        std::vector<UdpEntry> udp;
        ParseProcNetTcp(line, tcp);
        ParseProcNetUdp(line, udp);
        EXPECT_TRUE(tcp.empty()) << line;
        EXPECT_TRUE(udp.empty()) << line;
    }
}

TEST(ProcNetParser, GoodLinesAroundABadOneSurvive) {
    const std::string text = std::string(kListener) + "   1: 0100007F:ZZZZ 00000000:0000 0A 0\n" +
                             "   2: 0200007F:0050 00000000:0000 0A 0";  // last line, no newline
    std::vector<TcpEntry> entries;
    ParseProcNetTcp(text, entries);
    const std::vector<TcpEntry> expected = {Tcp(2, "127.0.0.1", 45871, "0.0.0.0", 0),
                                            Tcp(2, "127.0.0.2", 80, "0.0.0.0", 0)};
    EXPECT_EQ(entries, expected);
}

// Any cut of a real file gives a prefix of the full result, except that the one row whose
// trailing fields were cut off may still be read (its own fields are whole).
TEST(ProcNetParser, EveryCutOfARecordedFileGivesOnlyWholeRows) {
    for (const char* name : {"proc/net/tcp", "proc/net/tcp6"}) {
        const std::string text = RecordedText(name);
        std::vector<TcpEntry> full;
        ParseProcNetTcp(text, full);
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            std::vector<TcpEntry> part;
            ParseProcNetTcp(std::string_view(text).substr(0, cut), part);
            ASSERT_LE(part.size(), full.size());
            EXPECT_TRUE(std::equal(part.begin(), part.end(), full.begin())) << name << " " << cut;
        }
    }
}

}  // namespace
}  // namespace tarvex::test

// /proc/net/snmp: recorded texts of two layouts, cut and malformed ones, large counters.
#include <gtest/gtest.h>

#include <string>

#include "platform/RecordedData.h"
#include "platform/linux/ProcNetSnmpParser.h"

namespace tarvex::test {
namespace {

// Replaces the first `from` after `after` in `text`.
std::string Replaced(std::string text, const std::string& after, const std::string& from,
                     const std::string& to) {
    // The search for `from` starts at `after`; if `after` is absent, find returns npos, the second
    // find also returns npos, and the text is returned unchanged with a failed EXPECT.
    const auto at = text.find(from, text.find(after));
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(ProcNetSnmpParser, RecordedTextOfThisKernel) {
    const SnmpGroups groups = ParseProcNetSnmp(RecordedText("proc/net/snmp"));
    // All four groups must be present before any field is read through them.
    ASSERT_TRUE(groups.ip && groups.tcp && groups.udp && groups.icmp);
    EXPECT_EQ(groups.ip->forwarding, 2u);
    EXPECT_EQ(groups.ip->defaultTtl, 64u);
    EXPECT_EQ(groups.ip->inReceives, 27u);
    EXPECT_EQ(groups.ip->outRequests, 27u);
    EXPECT_EQ(groups.tcp->rtoAlgorithm, 1u);
    // The recorded MaxConn is -1, which the parser turns into kTcpMaxConnDynamic.
    EXPECT_EQ(groups.tcp->maxConn, kTcpMaxConnDynamic);
    EXPECT_EQ(groups.tcp->attemptFails, 1u);
    EXPECT_EQ(groups.tcp->inSegs, 2u);
    EXPECT_EQ(groups.tcp->outSegs, 2u);
    // The UdpLite group below has the same field names; it must not be taken for Udp.
    EXPECT_EQ(groups.udp->inDatagrams, 7u);
    EXPECT_EQ(groups.udp->noPorts, 5u);
    EXPECT_EQ(groups.udp->outDatagrams, 12u);
    EXPECT_EQ(groups.icmp->in.destUnreachs, 5u);
    EXPECT_EQ(groups.icmp->in.echos, 3u);
    EXPECT_EQ(groups.icmp->in.echoReps, 5u);
    EXPECT_EQ(groups.icmp->out.destUnreachs, 5u);
    EXPECT_EQ(groups.icmp->out.echos, 3u);
}

// Fields are found by name: the older layout has fewer columns before most of them.
TEST(ProcNetSnmpParser, OlderLayoutReadsByName) {
    const SnmpGroups groups = ParseProcNetSnmp(RecordedText("snmp/older-layout"));
    ASSERT_TRUE(groups.ip && groups.tcp && groups.udp && groups.icmp);
    // The aggregate fills IpStatistics in field order, and the two tie tuples compare these nine
    // fields at once; fields left out are not checked.
    const IpStatistics ip{1, 128, 1001, 1002, 1003, 1005, 1008, 1010, 30};
    EXPECT_EQ(std::tie(ip.forwarding, ip.defaultTtl, ip.inReceives, ip.inHdrErrors, ip.inAddrErrors,
                       ip.inUnknownProtos, ip.outRequests, ip.outNoRoutes, ip.reasmTimeout),
              std::tie(groups.ip->forwarding, groups.ip->defaultTtl, groups.ip->inReceives,
                       groups.ip->inHdrErrors, groups.ip->inAddrErrors, groups.ip->inUnknownProtos,
                       groups.ip->outRequests, groups.ip->outNoRoutes, groups.ip->reasmTimeout));
    EXPECT_EQ(groups.tcp->maxConn, kTcpMaxConnDynamic);
    EXPECT_EQ(groups.tcp->attemptFails, 3003u);
    EXPECT_EQ(groups.tcp->inSegs, 3006u);
    EXPECT_EQ(groups.tcp->outSegs, 3007u);
    EXPECT_EQ(groups.tcp->retransSegs, 3008u);
    EXPECT_EQ(groups.udp->inDatagrams, 4001u);
    EXPECT_EQ(groups.udp->noPorts, 4002u);
    EXPECT_EQ(groups.udp->inErrors, 4003u);
    EXPECT_EQ(groups.udp->outDatagrams, 4004u);
    const IcmpCounts& in = groups.icmp->in;
    const IcmpCounts& out = groups.icmp->out;
    EXPECT_EQ(in.destUnreachs, 2003u);
    EXPECT_EQ(in.addrMaskReps, 2013u);
    EXPECT_EQ(out.destUnreachs, 2103u);
    EXPECT_EQ(out.redirects, 2107u);
    EXPECT_EQ(out.echos, 2108u);
    EXPECT_EQ(out.addrMaskReps, 2113u);
}

TEST(ProcNetSnmpParser, CountersBeyond32BitsAreKeptWhole) {
    std::string text = RecordedText("proc/net/snmp");
    // 4294967296 is 2^32, one more than any 32-bit counter can hold.
    text = Replaced(text, "Udp: 7", "Udp: 7 5 0 12", "Udp: 7 5 0 4294967296");
    // The replaced line is RtoAlgorithm, RtoMin, RtoMax, MaxConn, then seven counters; MaxConn
    // becomes 3000000000, beyond a signed 32-bit value, and the last value, OutSegs, becomes 2^64
    // - 1.
    text = Replaced(text, "Tcp: 1 200", "Tcp: 1 200 120000 -1 1 0 1 0 0 2 2",
                    "Tcp: 1 200 120000 3000000000 1 0 1 0 0 2 18446744073709551615");
    // 2147483648 is 2^31, one past the largest signed 32-bit value.
    text = Replaced(text, "Ip: 2 64", "Ip: 2 64 27", "Ip: 2 64 2147483648");
    const SnmpGroups groups = ParseProcNetSnmp(text);
    ASSERT_TRUE(groups.ip && groups.tcp && groups.udp);
    EXPECT_EQ(groups.udp->outDatagrams, 4294967296u);
    EXPECT_EQ(groups.tcp->maxConn, 3000000000);
    EXPECT_EQ(groups.tcp->outSegs, 18446744073709551615u);
    EXPECT_EQ(groups.ip->inReceives, 2147483648u);
}

// A group is read whole or not at all; the other groups stay readable.
TEST(ProcNetSnmpParser, CutAndMalformedGroupsAreLeftOut) {
    const std::string recorded = RecordedText("proc/net/snmp");
    // Keeps the text before the marker; a marker that is not found keeps the whole text.
    const auto cutAt = [&recorded](const std::string& marker) {
        return recorded.substr(0, recorded.find(marker));
    };
    // Each case lists which of the four groups must survive. For "cut inside the last number" the
    // cut falls 23 characters after the start of "Udp: 7", just after the "1" of "15". MaxConn -2
    // drops Tcp because the only negative value it accepts is -1, and "Tcq" pairs a values line
    // with no names line.
    const struct {
        const char* name;
        std::string text;
        bool ip, icmp, tcp, udp;
    } cases[] = {
        {"whole", recorded, true, true, true, true},
        {"empty", "", false, false, false, false},
        // As many values as names, but the last one is "1" of "15": no line feed, no group.
        {"cut inside the last number",
         Replaced(recorded, "Udp: 7", "Udp: 7 5 0 12 0 0 0 0 0", "Udp: 7 5 0 12 0 0 0 0 15")
             .substr(0, recorded.find("Udp: 7") + 23),
         true, true, true, false},
        {"cut after the Tcp names", cutAt("Tcp: 1 200"), true, true, false, false},
        {"cut inside the Ip values", cutAt("Ip: 2 64") + "Ip: 2 6", false, false, false, false},
        {"no final line feed", recorded.substr(0, recorded.size() - 1), true, true, true, true},
        {"a value too few", Replaced(recorded, "Udp: 7", "Udp: 7 5 0 12 0", "Udp: 7 5 0 12"), true,
         true, true, false},
        {"a value too many", Replaced(recorded, "Tcp: 1", "Tcp: 1 ", "Tcp: 1 1 "), true, true,
         false, true},
        {"letters in a value", Replaced(recorded, "Icmp: 13", "Icmp: 13 0 0 5", "Icmp: 13 0 0 5x"),
         true, false, true, true},
        {"negative counter", Replaced(recorded, "Ip: 2 64", "Ip: 2 64 27", "Ip: 2 64 -27"), false,
         true, true, true},
        {"MaxConn -2", Replaced(recorded, "Tcp: 1 200", "-1", "-2"), true, true, false, true},
        {"beyond 64 bits", Replaced(recorded, "Udp: 7", "Udp: 7", "Udp: 18446744073709551616"),
         true, true, true, false},
        {"a field renamed", Replaced(recorded, "Udp: In", "OutDatagrams", "OutDgrams"), true, true,
         true, false},
        {"names and values of different groups",
         Replaced(recorded, "Tcp: 1 200", "Tcp: 1 200", "Tcq: 1 200"), true, true, false, true},
        {"binary garbage", std::string("\0\xff:\n\n::\n", 8), false, false, false, false},
    };
    // Every group is checked separately, so one bad group must not hide or keep any other.
    for (const auto& c : cases) {
        const SnmpGroups groups = ParseProcNetSnmp(c.text);
        EXPECT_EQ(groups.ip.has_value(), c.ip) << c.name;
        EXPECT_EQ(groups.icmp.has_value(), c.icmp) << c.name;
        EXPECT_EQ(groups.tcp.has_value(), c.tcp) << c.name;
        EXPECT_EQ(groups.udp.has_value(), c.udp) << c.name;
    }
}

}  // namespace
}  // namespace tarvex::test

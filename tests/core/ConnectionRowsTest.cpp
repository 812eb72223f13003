/*
 * Tests the free helpers and ConnectionRow from ConnectionRows.h: state names, protocol text,
 * cutting a host:port text at its colon, dotted addresses and ports from the tables' network-order
 * form, and how a row reports its ends, record and shared extras. Addr and Port from the fake
 * platform turn readable values into that table form, so each helper is checked by a round trip.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/ConnectionRows.h"
#include "fakes/FakePlatform.h"

namespace tarvex {
namespace {

using test::Addr;
using test::Port;

TEST(StateNameTest, NamesEveryTableStateAndNothingElse) {
    const struct {
        uint32_t state;
        std::string_view text;
    } cases[] = {
        {1, "Closed"},     {2, "Listening"},   {3, "Syn sent"},
        {4, "Syn rcvd"},   {5, "Established"}, {6, "Fin wait 1"},
        {7, "Fin wait 2"}, {8, "Close wait"},  {9, "Закрыть"},
        {10, "Last ack"},  {11, "Time wait"},  {12, "Delete TCB"},
        {0, ""},           {13, ""},           {0xFFFFFFFFu, ""},
    };
    // States 1 to 12 have names; 0 and anything above 12 give an empty text.
    for (const auto& c : cases) EXPECT_EQ(StateName(c.state), c.text) << "state " << c.state;
}

TEST(StateNameTest, TwelveDistinctTexts) {
    std::set<std::string_view> texts;
    // The set drops duplicates, so a size of 12 means no two states share a text.
    for (uint32_t state = 1; state <= 12; ++state) texts.insert(StateName(state));
    EXPECT_EQ(texts.size(), 12u);
}

TEST(ProtocolTextTest, OnlyTheTcpNumberReadsTcp) {
    EXPECT_EQ(ProtocolText(kProtocolTcp), "TCP");
    EXPECT_EQ(ProtocolText(kProtocolUdp), "UDP");
    // Any number other than kProtocolTcp reads as UDP, 0 included.
    EXPECT_EQ(ProtocolText(0), "UDP");
}

TEST(CutAtColonTest, KeepsTheHostPart) {
    const struct {
        std::string text;
        bool cut;
        std::string left;
    } cases[] = {
        {"192.168.0.7:http", true, "192.168.0.7"},
        {"*:*", true, "*"},
        {"example.org:443:x", true, "example.org"},
        {"no-port-here", false, "no-port-here"},
        {"", false, ""},
        {":80", true, ""},
    };
    // CutAtColon cuts at the first colon and returns true, so "example.org:443:x" keeps
    // "example.org" and ":80" leaves "". With no colon it returns false and leaves the text
    // unchanged.
    for (const auto& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(CutAtColon(text), c.cut) << c.text;
        EXPECT_EQ(text, c.left) << c.text;
    }
}

TEST(AddressTextTest, DottedDecimalFromNetworkOrder) {
    for (const char* dotted :
         {"0.0.0.0", "127.0.0.1", "192.168.1.20", "10.200.3.45", "255.255.255.255", "1.2.3.4"}) {
        EXPECT_EQ(AddressText(Addr(dotted)), dotted);
    }
}

TEST(PortNumberTest, FromTheTablesForm) {
    for (uint16_t port : {0, 1, 80, 135, 256, 1024, 49152, 65535}) {
        EXPECT_EQ(PortNumber(Port(port)), port);
    }
    // Only the low 16 bits carry the port.
    EXPECT_EQ(PortNumber(0xABCD0000u | Port(8080)), 8080);
}

TEST(ConnectionRowTest, Ipv4EndsComeFromTheRecord) {
    ConnectionRow tcp;
    // The UDP row's expected ends have remote address, remote port and state all 0.
    tcp.record = {Addr("10.0.0.1"), Addr("192.168.1.20"), Port(40000), Port(443), false};
    tcp.tcpState = RowStateNumber(5);
    ConnectionRow udp;
    udp.protocol = kProtocolUdp;
    udp.record = {Addr("127.0.0.1"), 0, Port(53), 0, true};
    const struct {
        const ConnectionRow& row;
        RowEnds expected;
    } cases[] = {
        {tcp, Ipv4Ends(Addr("10.0.0.1"), Port(40000), Addr("192.168.1.20"), Port(443), 5)},
        {udp, Ipv4Ends(Addr("127.0.0.1"), Port(53), 0, 0, 0)},
    };
    for (const auto& c : cases) {
        const RowEnds ends = c.row.Ends();
        EXPECT_EQ(ends.family, RowEnds::kIpv4);
        EXPECT_EQ(ends.localAddr, c.expected.localAddr);
        EXPECT_EQ(ends.remoteAddr, c.expected.remoteAddr);
        EXPECT_EQ(ends.localPort, c.expected.localPort);
        EXPECT_EQ(ends.remotePort, c.expected.remotePort);
        EXPECT_EQ(ends.state, c.expected.state);
        EXPECT_EQ(c.row.side, nullptr) << "nothing beside the row while the view is off";
        EXPECT_FALSE(c.row.IsIpv6());
    }
    EXPECT_TRUE(tcp.HasRecord());
    EXPECT_FALSE(udp.HasRecord());
    EXPECT_EQ(tcp.StateText(), "Established");
}

TEST(ConnectionRowTest, StateNumberKeepsOnlyNamedStates) {
    for (uint32_t state = 1; state <= 12; ++state) EXPECT_EQ(RowStateNumber(state), state);
    // Unnamed states become 0. That includes 261 (256 + 5), so the low byte alone is not taken as
    // the state.
    for (uint32_t state : {0u, 13u, 256u + 5u, 0xFFFFFFFFu}) {
        EXPECT_EQ(RowStateNumber(state), 0) << "state " << state;
    }
}

TEST(ConnectionRowTest, ExtrasReachCopiesButANewSetLeavesEarlierCopies) {
    RowEnds ends;
    // A row built from IPv6 ends has no record and no extras until SetExtras is called.
    ends.remoteAddr[15] = 1;
    ends.remotePort = 443;
    ConnectionRow row = Ipv6EndsRow(ends);
    ASSERT_TRUE(row.IsIpv6());
    EXPECT_FALSE(row.HasRecord());
    EXPECT_EQ(row.Extras(), nullptr);

    // SetExtras returns the new extras for writing. Copying the row shares the side data, so a
    // change made in place shows through the copy, while a later SetExtras replaces the extras for
    // row alone.
    row.SetExtras({}).bytesSent = 1;
    const ConnectionRow shown = row;
    // A refresh updates the extras in place: every copy shown sees it.
    row.side->extras->bytesSent = 2;
    ASSERT_NE(shown.Extras(), nullptr);
    EXPECT_EQ(shown.Extras()->bytesSent, 2u);

    // Extras given anew (a rebuild) leave the copy made before alone; the ends stay.
    row.SetExtras({}).bytesSent = 3;
    EXPECT_EQ(shown.Extras()->bytesSent, 2u);
    EXPECT_EQ(row.Extras()->bytesSent, 3u);
    EXPECT_TRUE(row.IsIpv6());
    EXPECT_EQ(row.Ends().remoteAddr, ends.remoteAddr);
    EXPECT_EQ(row.Ends().remotePort, 443);
}

}  // namespace
}  // namespace tarvex

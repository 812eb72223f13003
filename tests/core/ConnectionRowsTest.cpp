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
    for (const auto& c : cases) EXPECT_EQ(StateName(c.state), c.text) << "state " << c.state;
}

TEST(StateNameTest, TwelveDistinctTexts) {
    std::set<std::string_view> texts;
    for (uint32_t state = 1; state <= 12; ++state) texts.insert(StateName(state));
    EXPECT_EQ(texts.size(), 12u);
}

TEST(ProtocolTextTest, OnlyTheTcpNumberReadsTcp) {
    EXPECT_EQ(ProtocolText(kProtocolTcp), "TCP");
    EXPECT_EQ(ProtocolText(kProtocolUdp), "UDP");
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

}  // namespace
}  // namespace tarvex

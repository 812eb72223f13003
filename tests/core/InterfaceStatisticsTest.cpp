// The interface dialog's texts: kinds, hardware address, drop-down lines and value texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Controls.h"
#include "core/InterfaceStatistics.h"
#include "fakes/FakePlatform.h"

namespace tarvex::test {
namespace {

TEST(InterfaceTextsTest, KindTextsByType) {
    // Types without their own text, including 0, Ieee80211 and Tunnel, fall back to the same text
    // as Other.
    const struct {
        uint32_t type;
        const char* text;
    } cases[] = {
        {if_type::Ethernet, "Ethernet Адаптер "}, {if_type::TokenRing, "МаркерКольцаАдап-р "},
        {if_type::Fddi, "FDDI Адаптер "},         {if_type::Ppp, "PPP Адаптер "},
        {if_type::Loopback, "ОбратныйАдаптер. "}, {if_type::Slip, "ПропускАда-р "},
        {if_type::Ieee80211, "ДругойАдаптер "},   {if_type::Tunnel, "ДругойАдаптер "},
        {if_type::Other, "ДругойАдаптер "},       {0, "ДругойАдаптер "},
    };
    for (const auto& c : cases) EXPECT_STREQ(AdapterKindText(c.type), c.text) << c.type;
}

TEST(InterfaceTextsTest, HardwareAddressIsUpperCaseHexJoinedByDashes) {
    // Each byte becomes two upper-case hex digits. Length is not limited to six bytes, and no
    // bytes give an empty text.
    const struct {
        std::vector<uint8_t> bytes;
        const char* text;
    } cases[] = {
        {{0x00, 0xA0, 0xC9, 0x14, 0xC8, 0x29}, "00-A0-C9-14-C8-29"},
        {{0x0a}, "0A"},
        {{}, ""},
        {{0xff, 0x00, 0x01, 0xfe, 0x10, 0x20, 0x30, 0x40}, "FF-00-01-FE-10-20-30-40"},
    };
    for (const auto& c : cases) EXPECT_EQ(HardwareAddressText(c.bytes), c.text);
}

TEST(InterfaceTextsTest, DropDownLinesLoseTrailingBlanksButNeverTheFirstCharacter) {
    // Trailing blanks are stripped, but an all-blank description keeps one blank, so only an empty
    // description gives an empty line.
    const struct {
        const char* description;
        const char* line;
    } cases[] = {{"eth0", "eth0"}, {"eth0   ", "eth0"}, {"a b ", "a b"},
                 {" ", " "},       {"   ", " "},        {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(DropDownText(c.description), c.line) << c.description;
}

TEST(InterfaceTextsTest, OpeningShowsTheLastInterface) {
    // The position is the count minus one, which is the index of the last interface.
    EXPECT_EQ(OpeningPosition(1), 0);
    EXPECT_EQ(OpeningPosition(3), 2);
    EXPECT_EQ(OpeningPosition(200), 199);
}

// Control id -> text, for comparing whole pages.
std::vector<std::pair<int, std::string>> Pairs(const InterfaceValues& values) {
    // Flattening to pairs lets a whole page be compared in one EXPECT_EQ, with order included.
    std::vector<std::pair<int, std::string>> pairs;
    for (const InterfaceValue& v : values) pairs.emplace_back(v.control, v.text);
    return pairs;
}

AdapterRecord Wired() {
    // A fully filled record. inErrors and inOctets exceed 4294967295, which checks that wide
    // counters print in full.
    AdapterRecord r;
    r.index = 2;
    r.description = "eth0";
    r.type = if_type::Ethernet;
    r.hardwareAddress = {0x00, 0xA0, 0xC9, 0x14, 0xC8, 0x29};
    r.firstAddress = AddressWithMask{Addr("192.168.1.20"), Addr("255.255.255.0")};
    r.gateway = Addr("192.168.1.1");
    r.dhcpServer = Addr("192.168.1.2");
    r.speedBitsPerSecond = 100'000'000;
    r.outErrors = 3000000000u;
    r.inErrors = 5000000000u;
    r.outOctets = 1340;
    r.inOctets = 5000000000u;
    return r;
}

TEST(InterfaceValuesTest, EveryValueInDialogOrder) {
    using namespace ctl;
    // Sizes use 1024-based units and appear cut, not rounded, to three digits. 12500000 / 1048576
    // = 11.92 gives "11.9 MB", 1340 / 1024 = 1.308 gives "1.30 KB", and 5000000000 / 1073741824 =
    // 4.656 gives "4.65 GB".
    const std::vector<std::pair<int, std::string>> expected = {
        {IfaceKind, "Ethernet Адаптер "}, {IfaceHardware, "00-A0-C9-14-C8-29"},
        {IfaceAddress, "192.168.1.20"},   {IfaceMask, "255.255.255.0"},
        {IfaceDhcp, "192.168.1.2"},       {IfaceGateway, "192.168.1.1"},
        {IfaceSpeed, "11.9 MB"},  // 100 Mbit/s: 12500000 bytes a second
        {IfaceOutErrors, "3000000000"},   {IfaceInErrors, "5000000000"},
        {IfaceSent, "1.30 KB"},           {IfaceReceived, "4.65 GB"},
    };
    EXPECT_EQ(Pairs(InterfaceValueTexts(Wired())), expected);
}

TEST(InterfaceValuesTest, WhatIsMissingShowsItsOwnText) {
    const struct {
        const char* name;
        void (*change)(AdapterRecord&);
        int control;
        const char* text;
    } cases[] = {
        {"no DHCP lease", [](AdapterRecord& r) { r.dhcpServer.reset(); }, ctl::IfaceDhcp, "N/A"},
        {"no gateway", [](AdapterRecord& r) { r.gateway.reset(); }, ctl::IfaceGateway, "N/A"},
        {"no address", [](AdapterRecord& r) { r.firstAddress.reset(); }, ctl::IfaceAddress,
         "0.0.0.0"},
        {"no address, mask", [](AdapterRecord& r) { r.firstAddress.reset(); }, ctl::IfaceMask,
         "0.0.0.0"},
        {"no speed", [](AdapterRecord& r) { r.speedBitsPerSecond.reset(); }, ctl::IfaceSpeed, "-"},
        {"10 Mbit/s", [](AdapterRecord& r) { r.speedBitsPerSecond = 10'000'000; }, ctl::IfaceSpeed,
         "1.19 MB"},
        {"no hardware address", [](AdapterRecord& r) { r.hardwareAddress.clear(); },
         ctl::IfaceHardware, ""},
        {"type 71", [](AdapterRecord& r) { r.type = 71; }, ctl::IfaceKind, "ДругойАдаптер "},
    };
    for (const auto& c : cases) {
        AdapterRecord record = Wired();
        c.change(record);
        // found makes the test fail if the control is absent from the list, which the loop alone
        // would let pass.
        bool found = false;
        for (const InterfaceValue& v : InterfaceValueTexts(record)) {
            if (v.control != c.control) continue;
            EXPECT_EQ(v.text, c.text) << c.name;
            found = true;
        }
        EXPECT_TRUE(found) << c.name;
    }
}

TEST(InterfaceValuesTest, InitialTextsAreThoseBeforeAnyInterfaceIsShown) {
    using namespace ctl;
    // Before any interface is chosen, some fields show "-" and others are left empty.
    const std::vector<std::pair<int, std::string>> expected = {
        {IfaceKind, "-"},    {IfaceHardware, ""}, {IfaceAddress, ""},   {IfaceMask, ""},
        {IfaceDhcp, ""},     {IfaceGateway, "-"}, {IfaceSpeed, "-"},    {IfaceOutErrors, ""},
        {IfaceInErrors, ""}, {IfaceSent, "-"},    {IfaceReceived, "-"},
    };
    EXPECT_EQ(Pairs(InitialInterfaceValues()), expected);
}

}  // namespace
}  // namespace tarvex::test

/*
 * Tests the per-row filter decisions. PortInRange matches a port against a single port or an
 * inclusive range. The port and host tests decide whether a TCP or UDP row is dropped.
 * TcpDecisionKeeps combines the view modes, the TCP switch and the two filter switches. The
 * fixture starts from DefaultSettings and lets each test replace the range list.
 */
#include <gtest/gtest.h>

#include "core/Filters.h"
#include "core/Settings.h"
#include "fakes/FakePlatform.h"

namespace tarvex {
namespace {

using test::Addr;

// High 0 means only low itself matches, so 0 does not match single port 80. A reversed range, 90
// to 80, matches nothing.
TEST(PortInRangeTest, SinglePortAndInclusiveRange) {
    const struct {
        uint32_t port, low, high;
        bool in;
    } cases[] = {
        {80, 80, 0, true},       {81, 80, 0, false},      {0, 80, 0, false},
        {25, 25, 1024, true},    {1024, 25, 1024, true},  {24, 25, 1024, false},
        {1025, 25, 1024, false}, {65535, 1, 65536, true}, {5, 90, 80, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PortInRange(c.port, c.low, c.high), c.in)
            << c.port << " in " << c.low << "-" << c.high;
    }
}

class FilterTest : public ::testing::Test {
  protected:
    FilterTest() { DefaultSettings(s); }
    // Rewrites the list and count from scratch, so callers pass at most kMaxPortRanges ranges.
    void Ranges(std::initializer_list<PortRange> ranges) {
        s.portRangeCount = 0;
        for (const PortRange& r : ranges) s.portRanges[s.portRangeCount++] = r;
    }
    SettingsRecord s{};
};

// A TCP row is dropped when either of its two ports is in a range, and a UDP row when its one port
// is. With the filter switched off nothing is dropped.
TEST_F(FilterTest, RangeExcludesEitherEndOfTcpAndTheUdpPort) {
    s.portFilterOn = 1;
    Ranges({{25, 1024}});
    EXPECT_TRUE(TcpPortTestDrops(s, 1100, 80));
    EXPECT_TRUE(TcpPortTestDrops(s, 80, 1100));
    EXPECT_FALSE(TcpPortTestDrops(s, 1100, 2000));
    EXPECT_TRUE(UdpPortTestDrops(s, 53));
    EXPECT_FALSE(UdpPortTestDrops(s, 5353));

    s.portFilterOn = 0;
    EXPECT_FALSE(TcpPortTestDrops(s, 1100, 80));
    EXPECT_FALSE(UdpPortTestDrops(s, 53));
}

TEST_F(FilterTest, SinglePortExcludesOnlyItself) {
    s.portFilterOn = 1;
    Ranges({{80, 0}});
    EXPECT_TRUE(TcpPortTestDrops(s, 40000, 80));
    EXPECT_FALSE(TcpPortTestDrops(s, 40000, 81));
    EXPECT_FALSE(TcpPortTestDrops(s, 40000, 79));
}

// Only the first portRangeCount entries are tested: 8080 sits in slot 1, but the count is 1.
TEST_F(FilterTest, OnlyTheCountedRangesApply) {
    s.portFilterOn = 1;
    Ranges({{25, 1024}, {8080, 0}});
    s.portRangeCount = 1;
    EXPECT_FALSE(TcpPortTestDrops(s, 8080, 40000));
}

// Every slot holds single port 1. autoPauseOnSelect and toolbarShown supply that phantom entry's
// low and high. The count of 1000 must be read as 16, so port 7777 passes while 1 is dropped.
TEST_F(FilterTest, StoredCountAboveSixteenReadsOnlyTheArray) {
    // The fields after the array would read as a seventeenth range: single port 7777.
    s.portFilterOn = 1;
    for (PortRange& r : s.portRanges) r = {1, 0};
    s.autoPauseOnSelect = 7777;
    s.toolbarShown = 0;
    s.portRangeCount = 1000;
    EXPECT_FALSE(TcpPortTestDrops(s, 7777, 7777));
    EXPECT_FALSE(UdpPortTestDrops(s, 7777));
    EXPECT_TRUE(UdpPortTestDrops(s, 1));
}

// TCP is kept when either end is the watched address, and UDP when its one address is.
TEST_F(FilterTest, HostFilterKeepsEitherEndOfTcpAndTheUdpAddress) {
    s.hostFilterOn = 1;
    s.hostFilterAddress = Addr("10.1.1.1");
    EXPECT_FALSE(TcpHostTestDrops(s, Addr("10.1.1.1"), Addr("10.9.9.9")));
    EXPECT_FALSE(TcpHostTestDrops(s, Addr("10.9.9.9"), Addr("10.1.1.1")));
    EXPECT_TRUE(TcpHostTestDrops(s, Addr("10.9.9.9"), Addr("10.8.8.8")));
    EXPECT_FALSE(UdpHostTestDrops(s, Addr("10.1.1.1")));
    // A wildcard UDP listener is hidden unless the watched address is 0.
    EXPECT_TRUE(UdpHostTestDrops(s, 0));
    s.hostFilterAddress = 0;
    EXPECT_FALSE(UdpHostTestDrops(s, 0));
    // All ones matches nothing.
    s.hostFilterAddress = 0xFFFFFFFFu;
    EXPECT_TRUE(TcpHostTestDrops(s, Addr("10.1.1.1"), 0));

    s.hostFilterOn = 0;
    EXPECT_FALSE(TcpHostTestDrops(s, Addr("10.9.9.9"), Addr("10.8.8.8")));
    EXPECT_FALSE(UdpHostTestDrops(s, 0));
}

// Each case switches on exactly one view mode through a pointer to member. Listening keeps state 2
// and established keeps 5. Transient keeps 11 (time wait) and 3 (SYN_SENT) but not 2 or 5.
TEST_F(FilterTest, ViewModesDecideTcpStatesWhileNoFilterIsOn) {
    const struct {
        uint32_t SettingsRecord::*mode;
        uint32_t state;
        bool kept;
    } cases[] = {
        {&SettingsRecord::viewAll, 2, true},         {&SettingsRecord::viewAll, 11, true},
        {&SettingsRecord::viewListening, 2, true},   {&SettingsRecord::viewListening, 5, false},
        {&SettingsRecord::viewEstablished, 5, true}, {&SettingsRecord::viewEstablished, 2, false},
        {&SettingsRecord::viewTransient, 11, true},  {&SettingsRecord::viewTransient, 2, false},
        {&SettingsRecord::viewTransient, 5, false},  {&SettingsRecord::viewTransient, 3, true},
    };
    for (const auto& c : cases) {
        // Clears all four modes so that only the case's mode is set.
        s.viewAll = s.viewListening = s.viewEstablished = s.viewTransient = 0;
        s.*c.mode = 1;
        EXPECT_EQ(TcpDecisionKeeps(s, c.state), c.kept) << "state " << c.state;
    }
}

// With only established shown and the TCP switch off, state 5 is dropped. Switching on either
// filter then keeps states 1 to 12 whatever the mode or switch. No ranges are set, so the keep is
// not the port test's doing.
TEST_F(FilterTest, EitherFilterOnListsEveryStateWhateverModeAndTcpSwitch) {
    s.viewAll = 0;
    s.viewEstablished = 1;
    s.showTcp = 0;
    EXPECT_FALSE(TcpDecisionKeeps(s, 5));

    s.portFilterOn = 1;  // no ranges: nothing is dropped by the port test either
    s.portRangeCount = 0;
    EXPECT_FALSE(TcpPortTestDrops(s, 80, 443));
    for (uint32_t state = 1; state <= 12; ++state) EXPECT_TRUE(TcpDecisionKeeps(s, state));

    s.portFilterOn = 0;
    s.hostFilterOn = 1;
    for (uint32_t state = 1; state <= 12; ++state) EXPECT_TRUE(TcpDecisionKeeps(s, state));
}

// From the default modes, the TCP switch alone drops every state from 1 to 12.
TEST_F(FilterTest, TcpSwitchOffDropsEveryState) {
    s.showTcp = 0;
    for (uint32_t state = 1; state <= 12; ++state) EXPECT_FALSE(TcpDecisionKeeps(s, state));
}

}  // namespace
}  // namespace tarvex

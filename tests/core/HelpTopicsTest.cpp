// Routing of help requests to pop-up topics.
#include <gtest/gtest.h>

#include <set>

#include "core/Commands.h"
#include "core/HelpTopics.h"

namespace tarvex::test {
namespace {

// HelpContextNumber maps a page kind and a control id to a topic number, or 0 for a control
// without one. The kinds are the statistics pages' commands and kHostInfoHelpKind. The ICMP in and
// out pages share label topics, as 100 gives 20 on both.
TEST(HelpContextNumberTest, LabelsOfEachPageAndTheHostDialogReachTheirTopics) {
    const struct {
        int kind;
        int control;
        int context;
    } cases[] = {
        {cmd::IpStats, 100, 1},
        {cmd::IpStats, 108, 7},  // "Действие как шлюз"
        {cmd::IpStats, 110, 9},
        {cmd::TcpStats, 100, 10},
        {cmd::TcpStats, 107, 15},
        {cmd::UdpStats, 104, 19},
        {cmd::IcmpInStats, 100, 20},
        {cmd::IcmpOutStats, 100, 20},
        {cmd::IcmpInStats, 110, 30},
        {cmd::IcmpOutStats, 105, 25},
        {kHostInfoHelpKind, 31, 31},
        {kHostInfoHelpKind, 1007, 32},
        {kHostInfoHelpKind, 52, 52},
        // Blank lines, value fields, the title, OK, unknown kinds: nothing.
        {cmd::IpStats, 102, 0},
        {cmd::IpStats, 107, 0},
        {cmd::TcpStats, 105, 0},
        {cmd::UdpStats, 105, 0},
        {cmd::IpStats, 2, 0},
        {cmd::IpStats, 901, 0},
        {cmd::IpStats, 1005, 0},
        {0, 100, 0},
        {kHostInfoHelpKind, 100, 0},
        {cmd::IcmpInStats, 111, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HelpContextNumber(c.kind, c.control), c.context) << c.kind << "/" << c.control;
    }
}

// Options controls from 1700 up give their id minus 1700, so 1737 gives 37; static texts and ids
// from other dialogs give 0.
TEST(HelpContextNumberTest, OptionsControlsAreTheirIdentifierLess1700) {
    EXPECT_EQ(OptionsHelpContextNumber(1737), 37);
    EXPECT_EQ(OptionsHelpContextNumber(1750), 50);
    EXPECT_EQ(OptionsHelpContextNumber(1745), 45);
    // Texts have no topic.
    EXPECT_EQ(OptionsHelpContextNumber(1513), 0);
    EXPECT_EQ(OptionsHelpContextNumber(1006), 0);
}

// Every number any routing can give is in the routed list, and the list holds nothing else.
TEST(HelpContextNumberTest, RoutedListIsExactlyWhatTheRoutingGives) {
    // Collects every nonzero topic from kinds 1100 to 1104 and the host kind over control ids 0 to
    // 2099, plus the options routing. The set comparison catches a missing or extra topic, and the
    // size comparison a topic listed twice, which the set would hide.
    std::set<int> reachable;
    for (int kind : {1100, 1101, 1102, 1103, 1104, kHostInfoHelpKind}) {
        for (int control = 0; control < 2100; ++control) {
            if (const int n = HelpContextNumber(kind, control)) reachable.insert(n);
        }
    }
    for (int control = 0; control < 2100; ++control) {
        if (const int n = OptionsHelpContextNumber(control)) reachable.insert(n);
    }
    const std::span<const int> routed = RoutedHelpContexts();
    EXPECT_EQ(reachable, std::set<int>(routed.begin(), routed.end()));
    EXPECT_EQ(routed.size(), reachable.size());  // no number twice
}

// Each index entry's page, with any '#' anchor cut off, must be a page of the contents. Titles
// must not decrease under std::string's byte comparison.
TEST(HelpContentsTest, IndexIsSortedAndPointsIntoTheContentsPages) {
    std::set<std::string> pages;
    for (const HelpEntry& entry : HelpContents()) pages.insert(entry.page);
    std::string previous;
    for (const HelpEntry& entry : HelpIndex()) {
        const std::string page(entry.page);
        EXPECT_TRUE(pages.contains(page.substr(0, page.find('#')))) << entry.page;
        EXPECT_LE(previous, std::string(entry.title));
        previous = entry.title;
    }
}

}  // namespace
}  // namespace tarvex::test

// The options sheet's rules: switches and their flags, the lookup limit, OK, Cancel and the
// effects of closing.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "core/Controls.h"
#include "core/OptionsRules.h"
#include "core/Settings.h"

namespace tarvex::test {
namespace {

using Page = OptionsPage;

// The table pairs a page and a control with the settings field that switch flips. The same control
// number can mean different fields on different pages, so a lookup needs both the page and the
// control. Checking the size as well means the whole table is these eleven entries.
TEST(OptionSwitchesTest, EachPageKnowsOnlyItsOwnIdentifiers) {
    // 1743 and 1744 mean different things on different pages.
    const struct {
        Page page;
        int control;
        // A pointer-to-member lets the test check which field a switch targets, not the value it
        // holds.
        uint32_t SettingsRecord::*field;
    } cases[] = {
        {Page::General, 1737, &SettingsRecord::minimizeOnClose},
        {Page::General, 1743, &SettingsRecord::alwaysOnTop},
        {Page::General, 1738, &SettingsRecord::startInTray},
        {Page::List, 1739, &SettingsRecord::serviceNames},
        {Page::List, 1741, &SettingsRecord::localhostNames},
        {Page::List, 1744, &SettingsRecord::autoPauseOnSelect},
        {Page::List, 1742, &SettingsRecord::autoRefresh},
        {Page::Filter, 1744, &SettingsRecord::showTcp},
        {Page::Filter, 1745, &SettingsRecord::showUdp},
        {Page::Lookup, 1751, &SettingsRecord::autoResolve},
        {Page::Lookup, 1749, &SettingsRecord::refreshOnResolve},
    };
    for (const auto& c : cases) {
        const OptionSwitch* option = FindOptionSwitch(c.page, c.control);
        ASSERT_NE(option, nullptr) << c.control;
        EXPECT_EQ(option->field, c.field) << c.control;
    }
    // 1744 is a switch on List and Filter but not on General. A lookup by control number alone
    // would wrongly succeed here.
    EXPECT_EQ(FindOptionSwitch(Page::General, 1744), nullptr);
    EXPECT_EQ(FindOptionSwitch(Page::List, 1743), nullptr);  // the slider there
    // Every case has to be found and the counts have to match, so the shown table cannot list a
    // switch beyond these pairs.
    EXPECT_EQ(OptionSwitches().size(), std::size(cases));
}

// Four switches set changesRows: the two filter switches and the two name switches. Every other
// switch must leave the row list alone until the sheet closes.
TEST(OptionSwitchesTest, OnlyWhatTheRowsShowRebuildsAtOnce) {
    std::set<int> rebuilding;
    for (const OptionSwitch& option : OptionSwitches()) {
        if (option.changesRows) rebuilding.insert(option.control);
    }
    EXPECT_EQ(rebuilding, (std::set<int>{ctl::FilterShowTcp, ctl::FilterShowUdp,
                                         ctl::ListServiceNames, ctl::ListLocalhostNames}));
}

// Only the leading decimal digits are read. "007" gives 7 and empty text gives 0. A value past the
// int32 range gives INT32_MAX instead of wrapping.
TEST(LookupLimitFromTextTest, LeadingDigitsOrZero) {
    const struct {
        const char* text;
        int32_t limit;
    } cases[] = {{"10", 10},   {"", 0},    {"20", 20},
                 {"205", 205}, {"007", 7}, {"99999999999", INT32_MAX}};
    for (const auto& c : cases) EXPECT_EQ(LookupLimitFromText(c.text), c.limit) << c.text;
    // Only the first 255 characters count.
    EXPECT_EQ(LookupLimitFromText(std::string(255, '0') + "7"), 0);
}

// The flags are uint32 and the dependent groups are enabled only at exactly 1. A stored 2 counts
// as off, so a nonzero check would not match.
TEST(EnablingRulesTest, GroupsFollowTheirSwitchOnlyAtOne) {
    SettingsRecord s{};
    for (uint32_t flag : {0u, 1u, 2u}) {
        s.autoRefresh = flag;
        s.autoResolve = flag;
        EXPECT_EQ(RefreshControlsEnabled(s), flag == 1) << flag;
        EXPECT_EQ(LookupControlsEnabled(s), flag == 1) << flag;
    }
}

// lastPage outlives each session. One session writes to it and the next session reads its start
// page from it.
class OptionsSessionTest : public ::testing::Test {
  protected:
    OptionsSessionTest() { DefaultSettings(settings); }

    SettingsRecord settings{};
    int lastPage = 0;
};

// Trace: General is shown, then Filter for the first time, then General again. Only first showings
// move the remembered page, so the next session opens at Filter and not at General.
TEST_F(OptionsSessionTest, OpensAtThePageShownFirstLastNotTheOneShownLast) {
    {
        OptionsSession session(settings, lastPage);
        EXPECT_EQ(session.StartPage(), Page::General);
        session.PageShown(Page::General);
        session.PageShown(Page::Filter);
        session.PageShown(Page::General);  // back: shown before, not initialised again
    }
    OptionsSession next(settings, lastPage);
    EXPECT_EQ(next.StartPage(), Page::Filter);
    lastPage = 9;  // never a page that does not exist
    // The stored value 9 opens at Lookup, the highest page.
    EXPECT_EQ(OptionsSession(settings, lastPage).StartPage(), Page::Lookup);
}

// Cancel must bring back the record exactly as it was when the session opened. The check is memcmp
// over the whole struct, so fields no page edits count too. The ASSERT_NE shows the edits really
// changed the bytes before Cancel runs.
TEST_F(OptionsSessionTest, CancelAfterEditsOnEveryPageRestoresTheRecordByteForByte) {
    settings.portRangeCount = 3;  // untouched fields come back as well
    const SettingsRecord before = settings;
    OptionsSession session(settings, lastPage);
    for (int page = 0; page < kOptionsPageCount; ++page) {
        session.PageShown(static_cast<Page>(page));
    }
    for (const OptionSwitch& option : OptionSwitches()) session.Toggle(option);
    settings.refreshInterval = 0;
    settings.maxLookups = 205;
    ASSERT_NE(std::memcmp(&settings, &before, sizeof settings), 0);
    session.Cancel();
    EXPECT_EQ(std::memcmp(&settings, &before, sizeof settings), 0);
}

// Accept returns a warning text when it refuses and nullptr when it accepts. The range 1 to 20 is
// checked only when the Lookup page was shown and autoResolve is 1. So 0, 21 and -1 are refused, 1
// and 20 pass, and 0 or 500 pass with lookups off or the page unshown.
TEST_F(OptionsSessionTest, OkChecksTheLookupLimitOnlyWithLookupsOnAndThePageShown) {
    const struct {
        bool pageShown;
        uint32_t autoResolve;
        int32_t limit;
        bool refused;
    } cases[] = {
        {true, 1, 0, true},   {true, 1, 21, true}, {true, 1, -1, true},   {true, 1, 1, false},
        {true, 1, 20, false}, {true, 0, 0, false}, {true, 0, 500, false}, {false, 1, 0, false},
    };
    for (const auto& c : cases) {
        // Defaults are reset for each case so that one case's limit and flag do not become the
        // next session's starting record.
        DefaultSettings(settings);
        OptionsSession session(settings, lastPage);
        if (c.pageShown) session.PageShown(Page::Lookup);
        settings.autoResolve = c.autoResolve;
        settings.maxLookups = c.limit;
        const char* warning = session.Accept();
        EXPECT_EQ(warning != nullptr, c.refused) << c.limit << " autoResolve " << c.autoResolve;
        if (warning) {
            EXPECT_STREQ(warning, "Поиск-Диапазон запросов  от 1 до 20 - Установите        ");
        }
        // A refused value stays until the user corrects it.
        EXPECT_EQ(settings.maxLookups, c.limit);
    }
}

// The check compares the current maxLookups with its value when the session opened, which is 10 by
// default. Setting 5 and then 10 again therefore reports no change, even though edits happened.
TEST_F(OptionsSessionTest, LookupTableIsMadeAnewOnlyWhenTheLimitChanged) {
    OptionsSession session(settings, lastPage);
    session.PageShown(Page::Lookup);
    EXPECT_FALSE(session.LookupLimitChanged());
    settings.maxLookups = 5;
    EXPECT_TRUE(session.LookupLimitChanged());
    settings.maxLookups = 10;  // typed away and back
    EXPECT_FALSE(session.LookupLimitChanged());
}

// Closing effects depend only on which pages were shown. Any shown page rebuilds the list, List
// restarts the refresh timer, and General reapplies always-on-top. With no page shown, nothing
// happens.
TEST_F(OptionsSessionTest, ClosingSetsOffWhatTheShownPagesNeed) {
    const struct {
        std::vector<Page> shown;
        bool rebuild, timer, onTop;
    } cases[] = {
        {{}, false, false, false},
        {{Page::General}, true, false, true},
        {{Page::List}, true, true, false},
        {{Page::Filter}, true, false, false},
        {{Page::Lookup}, true, false, false},
        {{Page::General, Page::List, Page::Filter, Page::Lookup}, true, true, true},
    };
    for (const auto& c : cases) {
        OptionsSession session(settings, lastPage);
        for (Page page : c.shown) session.PageShown(page);
        const OptionsCloseEffects effects = session.CloseEffects();
        EXPECT_EQ(effects.rebuildList, c.rebuild) << c.shown.size();
        EXPECT_EQ(effects.restartTimer, c.timer) << c.shown.size();
        EXPECT_EQ(effects.applyAlwaysOnTop, c.onTop) << c.shown.size();
    }
}

}  // namespace
}  // namespace tarvex::test

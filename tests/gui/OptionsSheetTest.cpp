// The options sheet, driven without a modal loop: controls from the record and back, the
// enabling rules, OK and Cancel, and what closing sets off.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <cstring>
#include <memory>

#include "WindowFixture.h"
#include "core/Commands.h"
#include "core/Controls.h"
#include "core/OptionsRules.h"
#include "core/Settings.h"
#include "gui/dialogs/DialogHost.h"
#include "gui/dialogs/OptionsSheet.h"

namespace tarvex::test {
namespace {

using Page = OptionsPage;

// The fixture builds the sheet over its own SettingsRecord. Its hooks only count or record calls,
// so the effects of closing can be checked without a main window.
class OptionsSheetTest : public ::testing::Test {
  protected:
    // SetUp runs before each test body. Tests may therefore change single fields after the
    // defaults and before Open.
    void SetUp() override { DefaultSettings(settings); }

    // The sheet is shown but not exec'd, so the test drives it directly. Assigning a new sheet
    // destroys the one held before.
    OptionsSheet& Open() {
        OptionsSheetHooks hooks;
        hooks.rebuild = [this] { ++rebuilds; };
        hooks.restartTimer = [this] { ++timerRestarts; };
        hooks.setAlwaysOnTop = [this](bool on) { onTop.push_back(on); };
        hooks.recreateLookups = [this] { ++lookupTables; };
        hooks.warn = [this](const std::string& text) { warnings.push_back(text); };
        // Every sheet in a test gets the same lastPage member. That is how a reopened sheet starts
        // at the page remembered from the previous one (see OpensAtThePageShownFirstLast).
        sheet = std::make_unique<OptionsSheet>(settings, lastPage, std::move(hooks));
        sheet->show();
        return *sheet;
    }

    // The tab index is the OptionsPage value cast to int.
    void ShowPage(Page page) { sheet->Tabs()->setCurrentIndex(static_cast<int>(page)); }

    template <class Widget>
    Widget* Get(Page page, int id) const {
        // Controls are found on their page's widget by an object name that is the control number
        // in decimal. EXPECT_NE records a miss but still returns null, so callers must check
        // before use.
        auto* widget = sheet->PageWidget(page)->findChild<Widget*>(QString::number(id));
        EXPECT_NE(widget, nullptr) << id;
        return widget;
    }
    QCheckBox* Box(Page page, int id) const { return Get<QCheckBox>(page, id); }
    QLineEdit* Limit() const { return Get<QLineEdit>(Page::Lookup, ctl::LookupLimit); }
    // Clearing and then typing key by key sends each keystroke through the edit's input checks and
    // change handling. For example, "1x2" ends up as "12".
    void TypeLimit(const char* text) const {
        Limit()->clear();
        QTest::keyClicks(Limit(), QString::fromUtf8(text));
    }

    SettingsRecord settings{};
    int lastPage = 0;
    int rebuilds = 0;
    int timerRestarts = 0;
    int lookupTables = 0;
    // Each argument passed to setAlwaysOnTop, in call order.
    std::vector<bool> onTop;
    std::vector<std::string> warnings;
    std::unique_ptr<OptionsSheet> sheet;
};

TEST_F(OptionsSheetTest, TitlesAndButtons) {
    Open();
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Tarvex Конфигурация "));
    QStringList titles;
    for (int i = 0; i < sheet->Tabs()->count(); ++i) titles << sheet->Tabs()->tabText(i);
    EXPECT_EQ(titles, (QStringList{"Главные", "Спис", "Фильтр", "Поиск "}));
    QStringList buttons;
    // The buttons are sorted by object name, so the order findChildren returns them in does not
    // matter. Exactly two buttons exist.
    for (auto* button : sheet->findChildren<QPushButton*>()) buttons << button->objectName();
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{"1", "2"}));  // OK and Cancel, no Apply
}

// Every switch shows its flag and a click writes it back, on each of the four pages.
TEST_F(OptionsSheetTest, EachSwitchFromTheRecordAndBack) {
    for (const OptionSwitch& option : OptionSwitches()) {
        for (uint32_t start : {0u, 1u}) {
            DefaultSettings(settings);
            // Each OptionSwitches entry names its record field as a pointer to member, so one loop
            // covers every switch with both start values, 0 and 1.
            settings.*option.field = start;
            Open();
            ShowPage(option.page);
            QCheckBox* box = Box(option.page, option.control);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), QString::fromUtf8(option.text));
            EXPECT_EQ(box->isChecked(), start == 1) << option.control;
            // The snapshot is taken after opening, so the comparison covers only the effect of the
            // click.
            const SettingsRecord before = settings;
            const int rebuildsBefore = rebuilds;
            box->click();
            EXPECT_EQ(settings.*option.field, start == 1 ? 0u : 1u) << option.control;
            EXPECT_EQ(box->isChecked(), start == 0) << option.control;
            // Nothing else in the record moved.
            settings.*option.field = start;
            EXPECT_EQ(std::memcmp(&settings, &before, sizeof settings), 0) << option.control;
            settings.*option.field = start == 1 ? 0u : 1u;
            // The rebuild hook fires once per click, and only for switches marked as changing the
            // list rows.
            EXPECT_EQ(rebuilds - rebuildsBefore, option.changesRows ? 1 : 0) << option.control;
            sheet.reset();
        }
    }
}

// An assistive tool toggles a check box without a click; a stored flag other than 0 or 1 shows
// unchecked and a click stores 0 (the toggle), the box following the record.
TEST_F(OptionsSheetTest, ToggleWithoutAClickAndOddFlagsChangeTheRecordOnce) {
    // A stored 2 is neither 0 nor 1, so the box shows unchecked.
    settings.showUdp = 2;
    Open();
    ShowPage(Page::Filter);
    QCheckBox* tcp = Box(Page::Filter, ctl::FilterShowTcp);
    // toggle() involves no click, yet it still writes the record and fires the rebuild once.
    tcp->toggle();
    EXPECT_EQ(settings.showTcp, 0u);
    EXPECT_EQ(rebuilds, 1);
    QCheckBox* udp = Box(Page::Filter, ctl::FilterShowUdp);
    EXPECT_FALSE(udp->isChecked());
    // The click flips the stored flag rather than copying the box: 2 is non-zero, so it becomes 0,
    // and the box is set back from the record to unchecked. The next click stores 1 and checks the
    // box.
    udp->click();
    EXPECT_EQ(settings.showUdp, 0u);
    EXPECT_FALSE(udp->isChecked());
    udp->click();
    EXPECT_EQ(settings.showUdp, 1u);
    EXPECT_TRUE(udp->isChecked());
}

TEST_F(OptionsSheetTest, SliderAndItsTextFollowEachOther) {
    settings.refreshInterval = 1500;
    Open();
    ShowPage(Page::List);
    auto* slider = Get<QSlider>(Page::List, ctl::ListRefreshSlider);
    auto* value = Get<QLabel>(Page::List, ctl::ListRefreshValue);
    EXPECT_EQ(slider->value(), 1500);
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 10000);
    EXPECT_EQ(slider->pageStep(), 250);
    EXPECT_EQ(value->text(), QStringLiteral("1500"));
    EXPECT_EQ(settings.refreshInterval, 1500u);  // showing it changed nothing

    // One page step adds 250: 1500 + 250 = 1750. This goes to the record and the label alike.
    slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(settings.refreshInterval, 1750u);
    EXPECT_EQ(value->text(), QStringLiteral("1750"));
    slider->setValue(0);
    EXPECT_EQ(settings.refreshInterval, 0u);
    EXPECT_EQ(value->text(), QStringLiteral("0"));
    // OK with the List page shown restarts the timer once.
    sheet->accept();
    EXPECT_EQ(timerRestarts, 1);
}

TEST_F(OptionsSheetTest, AutoRefreshGreysTheSliderAndBothTextsOnly) {
    Open();
    ShowPage(Page::List);
    auto group = [this] {
        return std::vector<bool>{Get<QSlider>(Page::List, ctl::ListRefreshSlider)->isEnabled(),
                                 Get<QLabel>(Page::List, ctl::ListRefreshValue)->isEnabled(),
                                 Get<QLabel>(Page::List, ctl::ListRefreshHint)->isEnabled()};
    };
    EXPECT_EQ(group(), (std::vector<bool>{true, true, true}));
    // Auto-refresh starts on under the defaults, so this click turns it off. Only the slider and
    // its two labels grey; the auto-pause switch stays usable and still writes the record.
    Box(Page::List, ctl::ListAutoRefresh)->click();
    EXPECT_EQ(settings.autoRefresh, 0u);
    EXPECT_EQ(group(), (std::vector<bool>{false, false, false}));
    QCheckBox* autoPause = Box(Page::List, ctl::ListAutoPause);
    EXPECT_TRUE(autoPause->isEnabled());
    autoPause->click();
    EXPECT_EQ(settings.autoPauseOnSelect, 1u);
    Box(Page::List, ctl::ListAutoRefresh)->click();
    EXPECT_EQ(group(), (std::vector<bool>{true, true, true}));
}

TEST_F(OptionsSheetTest, AutoResolveGreysTheLimitItsLabelAndRefreshOnResolve) {
    // With auto-resolve off at open, the label, the limit and the refresh-on-resolve switch all
    // start greyed.
    settings.autoResolve = 0;
    Open();
    ShowPage(Page::Lookup);
    auto group = [this] {
        return std::vector<bool>{Get<QLabel>(Page::Lookup, ctl::LookupLimitLabel)->isEnabled(),
                                 Limit()->isEnabled(),
                                 Box(Page::Lookup, ctl::LookupRefreshOnResolve)->isEnabled()};
    };
    EXPECT_EQ(group(), (std::vector<bool>{false, false, false}));
    Box(Page::Lookup, ctl::LookupAutoResolve)->click();
    EXPECT_EQ(group(), (std::vector<bool>{true, true, true}));
}

TEST_F(OptionsSheetTest, LookupLimitIsReadAsTyped) {
    Open();
    ShowPage(Page::Lookup);
    EXPECT_EQ(Limit()->text(), QStringLiteral("10"));
    // The record follows each edit with no range check: 205 is stored as typed, and a backspace
    // leaves 20. The range is enforced only at OK.
    TypeLimit("205");
    EXPECT_EQ(settings.maxLookups, 205);
    QTest::keyClick(Limit(), Qt::Key_Backspace);
    EXPECT_EQ(settings.maxLookups, 20);
    TypeLimit("1x2");  // digits only
    EXPECT_EQ(Limit()->text(), QStringLiteral("12"));
    Limit()->clear();
    // An empty field is read as 0.
    EXPECT_EQ(settings.maxLookups, 0);
}

TEST_F(OptionsSheetTest, OkRefusesAnOutOfRangeLimitAndStaysOnTheLookupPage) {
    // Out-of-range input: 0, 21, and empty (which is read as 0). The test moves to General before
    // OK to prove the refusal switches back to the Lookup page.
    for (const char* typed : {"0", "21", ""}) {
        DefaultSettings(settings);
        warnings.clear();
        Open();
        ShowPage(Page::Lookup);
        TypeLimit(typed);
        ShowPage(Page::General);
        sheet->accept();
        // A refusal raises exactly one warning through the hook. The sheet stays open, and the
        // lookup table is not made anew.
        ASSERT_EQ(warnings.size(), 1u) << typed;
        EXPECT_EQ(warnings[0], "Поиск-Диапазон запросов  от 1 до 20 - Установите        ");
        EXPECT_TRUE(sheet->isVisible()) << typed;
        EXPECT_EQ(sheet->Tabs()->currentIndex(), static_cast<int>(Page::Lookup)) << typed;
        EXPECT_EQ(lookupTables, 0);
        sheet.reset();
    }
    // Both bounds are accepted. The table is made anew once, because each value differs from the
    // default of 10.
    for (const char* typed : {"1", "20"}) {
        lookupTables = 0;
        DefaultSettings(settings);
        Open();
        ShowPage(Page::Lookup);
        TypeLimit(typed);
        sheet->accept();
        EXPECT_FALSE(sheet->isVisible()) << typed;
        EXPECT_EQ(lookupTables, 1) << typed;  // 10 changed
        sheet.reset();
    }
}

TEST_F(OptionsSheetTest, WithLookupsOffAnyLimitIsAccepted) {
    settings.autoResolve = 0;
    Open();
    ShowPage(Page::Lookup);
    // The limit field is enabled by force so it can be typed into. With auto-resolve off, OK skips
    // the range check, so 99 passes without a warning.
    Limit()->setEnabled(true);  // typed before it was greyed, as it were
    TypeLimit("99");
    sheet->accept();
    EXPECT_TRUE(warnings.empty());
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(OptionsSheetTest, OkWithoutAChangeMakesNoNewLookupTable) {
    Open();
    ShowPage(Page::Lookup);
    // OK with nothing changed still rebuilds once, but makes no new lookup table because the limit
    // is unchanged.
    sheet->accept();
    EXPECT_EQ(lookupTables, 0);
    EXPECT_EQ(rebuilds, 1);
}

TEST_F(OptionsSheetTest, CancelAfterEditsOnEveryPageRestoresTheRecordByteForByte) {
    const SettingsRecord before = settings;
    Open();
    Box(Page::General, ctl::GeneralAlwaysOnTop)->click();
    ShowPage(Page::List);
    Box(Page::List, ctl::ListServiceNames)->click();
    Get<QSlider>(Page::List, ctl::ListRefreshSlider)->setValue(250);
    ShowPage(Page::Filter);
    Box(Page::Filter, ctl::FilterShowUdp)->click();
    ShowPage(Page::Lookup);
    TypeLimit("7");
    Box(Page::Lookup, ctl::LookupAutoResolve)->click();
    // This proves the edits really changed the record, so the byte comparison after Cancel tests
    // something.
    ASSERT_NE(std::memcmp(&settings, &before, sizeof settings), 0);
    // The count is reset so that only the rebuilds caused by closing are counted.
    rebuilds = 0;
    sheet->reject();
    EXPECT_EQ(std::memcmp(&settings, &before, sizeof settings), 0);
    // Closing sets off every shown page's effects with the restored values.
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(timerRestarts, 1);
    // The restored stays-on-top value, false here, is applied once. The lookup table is not remade
    // because the limit is back to its old value.
    EXPECT_EQ(onTop, std::vector<bool>{false});
    EXPECT_EQ(lookupTables, 0);
}

TEST_F(OptionsSheetTest, OnlyShownPagesSetOffTheirEffects) {
    // Only General has been shown, so the List page's timer restart does not fire. The rebuild
    // still fires once.
    Open();  // "Главные" only
    Box(Page::General, ctl::GeneralAlwaysOnTop)->click();
    sheet->accept();
    EXPECT_EQ(onTop, std::vector<bool>{true});
    EXPECT_EQ(timerRestarts, 0);
    EXPECT_EQ(rebuilds, 1);
}

TEST_F(OptionsSheetTest, OpensAtThePageShownFirstLast) {
    Open();
    // The sheet opens at General, moves to Filter, then back to General. The reopened sheet starts
    // at Filter, not at the page that was open when it closed.
    ShowPage(Page::Filter);
    ShowPage(Page::General);
    sheet->accept();
    sheet.reset();
    Open();
    EXPECT_EQ(sheet->Tabs()->currentIndex(), static_cast<int>(Page::Filter));
    // That page shows the record at once.
    EXPECT_TRUE(Box(Page::Filter, ctl::FilterShowTcp)->isChecked());
}

// The window: command 1507 opens the sheet at its page; closing applies stays-on-top without
// moving the window, rebuilds, and the lookup table is made anew when the limit changed.
class OptionsSheetWindowTest : public WindowFixture {};

// SetRunner replaces the dialog's modal run with this lambda. It drives the sheet and returns its
// result as exec would.
TEST_F(OptionsSheetWindowTest, CommandOpensTheSheetAndClosingAppliesItsEffects) {
    BuildShown();
    // The pending-lookup table starts with as many slots as the default limit of 10.
    ASSERT_EQ(window->Lookups().Pending().Slots(), 10);
    const QRect geometry = window->geometry();
    int shownBefore = 0;
    window->Dialogs().SetRunner([&](QDialog& dialog) {
        auto& sheet = dynamic_cast<OptionsSheet&>(dialog);
        // The row count before any change is 3.
        shownBefore = Model()->rowCount();
        sheet.PageWidget(Page::General)->findChild<QCheckBox*>("1743")->click();
        sheet.Tabs()->setCurrentIndex(static_cast<int>(Page::Filter));
        // The switch empties the list of TCP rows at once.
        sheet.PageWidget(Page::Filter)->findChild<QCheckBox*>("1744")->click();
        // Waiting lets the rebuild caused by the switch reach the model before the rows are
        // checked.
        WaitForReads();
        for (int row = 0; row < Model()->rowCount(); ++row) EXPECT_NE(Cell(row, 2), "TCP");
        sheet.Tabs()->setCurrentIndex(static_cast<int>(Page::Lookup));
        auto* limit = sheet.PageWidget(Page::Lookup)->findChild<QLineEdit*>("1750");
        // setText stores 5, which lies within 1..20, so OK goes through and the table is made anew
        // with 5 slots.
        limit->setText(QStringLiteral("5"));
        sheet.accept();
        return sheet.result();
    });
    window->OnCommand(cmd::Options);
    WaitForReads();
    EXPECT_EQ(shownBefore, 3);
    EXPECT_EQ(settings.alwaysOnTop, 1u);
    // Stays-on-top is applied, and the window must still be shown at the same top-left corner.
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->geometry().topLeft(), geometry.topLeft());
    EXPECT_EQ(settings.maxLookups, 5);
    EXPECT_EQ(window->Lookups().Pending().Slots(), 5);  // the table made anew
    // Hiding TCP leaves 1 of the 3 rows.
    EXPECT_EQ(Model()->rowCount(), 1);                  // the UDP row only

    // Next time: at the page shown first last ("Поиск "); Cancel takes it all back.
    int page = -1;
    window->Dialogs().SetRunner([&](QDialog& dialog) {
        auto& sheet = dynamic_cast<OptionsSheet&>(dialog);
        // The page the sheet opened at is recorded before the test moves away from it.
        page = sheet.Tabs()->currentIndex();
        sheet.Tabs()->setCurrentIndex(static_cast<int>(Page::General));
        // The click is taken back by Cancel, so alwaysOnTop stays 1 and the window flag stays set.
        sheet.PageWidget(Page::General)->findChild<QCheckBox*>("1743")->click();
        sheet.reject();
        return sheet.result();
    });
    window->OnCommand(cmd::Options);
    EXPECT_EQ(page, static_cast<int>(Page::Lookup));
    EXPECT_EQ(settings.alwaysOnTop, 1u);
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

}  // namespace
}  // namespace tarvex::test

// The filter dialog, driven without a modal loop.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <cstring>
#include <functional>
#include <memory>

#include "WindowFixture.h"
#include "core/Commands.h"
#include "core/Controls.h"
#include "core/FilterRules.h"
#include "core/Settings.h"
#include "gui/dialogs/DialogHost.h"
#include "gui/dialogs/FilterDialog.h"

namespace tarvex::test {
namespace {

// Builds the dialog directly from a settings record and a pending-text string. Hooks collect
// warnings and count rebuilds, and the dialog is shown without a modal loop, so each click takes
// effect at once.
class FilterDialogTest : public ::testing::Test {
  protected:
    void SetUp() override { DefaultSettings(settings); }

    FilterDialog& Open() {
        FilterDialogHooks hooks;
        hooks.warn = [this](const std::string& text) { warnings.push_back(text); };
        hooks.rebuild = [this] { ++rebuilds; };
        // pending is a fixture member, so text left there by one dialog is still present for the
        // next one Open creates.
        dialog = std::make_unique<FilterDialog>(settings, pending, std::move(hooks));
        dialog->show();
        return *dialog;
    }

    // Controls are found by their object name, the decimal control id. A missing one is reported
    // as a failure, but null is still returned.
    template <class Widget>
    Widget* Get(int id) const {
        auto* widget = dialog->findChild<Widget*>(QString::number(id));
        EXPECT_NE(widget, nullptr) << id;
        return widget;
    }
    QLineEdit* RangeField() const { return Get<QLineEdit>(ctl::FilterRangeText); }
    QLineEdit* HostField() const { return Get<QLineEdit>(ctl::FilterHostAddress); }
    QListWidget* Ranges() const { return Get<QListWidget>(ctl::FilterRanges); }
    void Click(int id) const { Get<QAbstractButton>(id)->click(); }
    // The text is typed as key events after clearing, so the field's per-keystroke handling runs
    // just as it would for a user.
    void Type(QLineEdit* field, const char* text) const {
        field->clear();
        QTest::keyClicks(field, QString::fromUtf8(text));
    }
    QStringList Lines() const {
        QStringList lines;
        for (int i = 0; i < Ranges()->count(); ++i) lines << Ranges()->item(i)->text();
        return lines;
    }
    // The stored count may exceed kMaxPortRanges, but only the first kMaxPortRanges entries are
    // filled, each as {100+i, 0}.
    void StoreRanges(uint32_t count) {
        settings.portRangeCount = count;
        for (uint32_t i = 0; i < std::min<uint32_t>(count, kMaxPortRanges); ++i) {
            settings.portRanges[i] = {100 + i, 0};
        }
    }

    // Value-initialised, so the whole record starts zeroed before DefaultSettings fills it.
    SettingsRecord settings{};
    std::string pending;
    std::vector<std::string> warnings;
    int rebuilds = 0;
    std::unique_ptr<FilterDialog> dialog;
};

TEST_F(FilterDialogTest, EveryWarningComesFromTheInputThatCausesIt) {
    using namespace filter_text;
    const struct {
        const char* name;
        std::function<void(SettingsRecord&)> setup;
        const char* typed;  // into 1025 before "Добавить"; nullptr: "Удалить" instead
        const char* warning;
    } cases[] = {
        {"a 17th range", [](SettingsRecord& s) { s.portRangeCount = 16; }, "80", kTooManyRanges},
        {"second below first", {}, "90-80", kRangeReversed},
        {"above 65536", {}, "65537", kPortsOutOfRange},
        {"letters", {}, "http", kNoPort},
        {"zero", {}, "0", kNoPort},
        {"remove with nothing selected", {}, nullptr, kNothingSelected},
    };
    // Each case starts from defaults with the port filter on and opens a fresh dialog. It expects
    // exactly one warning, a record unchanged byte for byte, and the dialog still open.
    for (const auto& c : cases) {
        DefaultSettings(settings);
        settings.portFilterOn = 1;
        if (c.setup) c.setup(settings);
        const SettingsRecord before = settings;
        warnings.clear();
        Open();
        if (c.typed) {
            Type(RangeField(), c.typed);
            Click(ctl::FilterAdd);
        } else {
            Click(ctl::FilterRemove);
        }
        EXPECT_EQ(warnings, std::vector<std::string>{c.warning}) << c.name;
        EXPECT_EQ(std::memcmp(&before, &settings, sizeof settings), 0) << c.name;
        EXPECT_TRUE(dialog->isVisible()) << c.name;
    }
}

TEST_F(FilterDialogTest, HostFilterOnWithoutAnAddressKeepsTheDialogOpen) {
    settings.hostFilterOn = 1;
    Open();
    // None of these is a whole dotted IPv4 address: letters, a lone number, and an octet above
    // 255.
    for (const char* text : {"abc", "12", "10.0.0.300"}) {
        Type(HostField(), text);
        warnings.clear();
        const int before = rebuilds;
        // OK with an unusable address still rebuilds first. It then warns, leaves the stored
        // address empty and keeps the dialog open.
        Click(ctl::FilterOk);
        EXPECT_EQ(settings.hostFilterAddress, kNoHostAddress) << text;
        EXPECT_EQ(rebuilds, before + 1) << "closing rebuilds first";
        EXPECT_EQ(warnings, std::vector<std::string>{filter_text::kHostFilterWithoutAddress});
        EXPECT_TRUE(dialog->isVisible()) << text;
        // Escape is refused in the same way while the address is unusable.
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        EXPECT_TRUE(dialog->isVisible()) << "Esc asks the same";
    }
    Type(HostField(), "10.0.0.9");
    warnings.clear();
    Click(ctl::FilterOk);
    EXPECT_TRUE(warnings.empty());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(settings.hostFilterAddress, Addr("10.0.0.9"));
}

TEST_F(FilterDialogTest, RangesShowAsTheirLinesAndThePendingTextOutlivesTheDialog) {
    settings.portFilterOn = 1;
    settings.portRangeCount = 2;
    settings.portRanges[0] = {80, 0};
    settings.portRanges[1] = {25, 1024};
    Open();
    // A range whose second value is 0 shows as its single port; a full range shows as "low до
    // high".
    EXPECT_EQ(Lines(), (QStringList{"80", "25 до 1024"}));
    Type(RangeField(), "6000-6010");
    Click(ctl::FilterAdd);
    EXPECT_EQ(Lines(), (QStringList{"80", "25 до 1024", "6000 до 6010"}));
    EXPECT_EQ(RangeField()->text(), "6000-6010") << "the field keeps its text";
    // Typed but not added when OK is pressed, so the text becomes the pending text rather than a
    // range.
    Type(RangeField(), "443");
    Click(ctl::FilterOk);
    EXPECT_FALSE(dialog->isVisible());

    Open();
    // On reopening, the field shows the pending text, and "Добавить" adds it.
    EXPECT_EQ(RangeField()->text(), "443") << "the field shows what \"Добавить\" adds";
    EXPECT_EQ(pending, "443");
    Click(ctl::FilterAdd);
    EXPECT_EQ(Lines().last(), "443");
    // Four ranges: the two stored ones, 6000-6010 and 443.
    EXPECT_EQ(settings.portRangeCount, 4u);

    Ranges()->setCurrentRow(1);
    Click(ctl::FilterRemove);
    EXPECT_EQ(Lines(), (QStringList{"80", "6000 до 6010", "443"}));
    // After row 1 is removed, the selection is expected to be at row 0.
    EXPECT_EQ(Ranges()->currentRow(), 0);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(FilterDialogTest, SectionsFollowTheirSwitches) {
    settings.hostFilterAddress = Addr("192.168.1.20");
    Open();
    EXPECT_FALSE(Get<QCheckBox>(ctl::FilterPortSwitch)->isChecked());
    for (int id : {ctl::FilterRangesHeading, ctl::FilterRanges, ctl::FilterAdd, ctl::FilterRemove,
                   ctl::FilterHostHeading, ctl::FilterHostAddress}) {
        EXPECT_FALSE(Get<QWidget>(id)->isEnabled()) << id;
    }
    // The range field opens enabled even though its section is off. Turning the switch on and off
    // again disables it with the rest of the section.
    EXPECT_TRUE(RangeField()->isEnabled()) << "the range field opens enabled";
    EXPECT_EQ(HostField()->text(), "192.168.1.20");

    Click(ctl::FilterPortSwitch);
    EXPECT_EQ(settings.portFilterOn, 1u);
    for (int id : {ctl::FilterRangesHeading, ctl::FilterRanges, ctl::FilterAdd, ctl::FilterRemove,
                   ctl::FilterRangeText}) {
        EXPECT_TRUE(Get<QWidget>(id)->isEnabled()) << id;
    }
    Click(ctl::FilterPortSwitch);
    EXPECT_EQ(settings.portFilterOn, 0u);
    EXPECT_FALSE(Get<QCheckBox>(ctl::FilterPortSwitch)->isChecked());
    EXPECT_FALSE(RangeField()->isEnabled()) << "switched off, the range field goes too";

    Click(ctl::FilterHostSwitch);
    EXPECT_EQ(settings.hostFilterOn, 1u);
    EXPECT_TRUE(HostField()->isEnabled());
    EXPECT_TRUE(Get<QLabel>(ctl::FilterHostHeading)->isEnabled());
    // Three switch clicks, three rebuilds: each toggle applies to the list straight away.
    EXPECT_EQ(rebuilds, 3) << "each switch rebuilds the list at once";
}

TEST_F(FilterDialogTest, OddStoredRecordOpensAndClosesWithoutHarm) {
    // 16 and 0xFFFFFFFF are both tried. In both cases the list shows 16 lines, and OK leaves the
    // stored count exactly as it was.
    for (uint32_t count : {16u, 0xFFFFFFFFu}) {
        DefaultSettings(settings);
        StoreRanges(count);
        // A zero range entry is shown as "0", without a warning.
        settings.portRanges[3] = {0, 0};
        settings.portFilterOn = 1;
        settings.hostFilterAddress = kNoHostAddress;
        const SettingsRecord before = settings;
        Open();
        EXPECT_EQ(Ranges()->count(), 16);
        EXPECT_EQ(Ranges()->item(3)->text(), "0");
        EXPECT_TRUE(HostField()->text().isEmpty());
        Click(ctl::FilterOk);
        EXPECT_FALSE(dialog->isVisible()) << count;
        EXPECT_TRUE(warnings.empty());
        EXPECT_EQ(std::memcmp(&before, &settings, sizeof settings), 0) << count;
    }
}

using FilterCommandTest = WindowFixture;

TEST_F(FilterCommandTest, CtrlFOpensTheDialogOverTheWindowAndEachChangeShowsAtOnce) {
    platform.tcp.entries.push_back(Tcp(5, "10.0.0.2", 40001, "10.0.0.7", 25));
    BuildShown();
    // Four rows: the fixture's entries plus the one added above.
    ASSERT_EQ(Model()->rowCount(), 4);
    int runs = 0;
    // The runner counts openings and checks the dialog's title and parent. The second opening only
    // shows the dialog and returns 0.
    window->Dialogs().SetRunner([&](QDialog& d) {
        ++runs;
        EXPECT_EQ(d.objectName(), "2044");
        EXPECT_EQ(d.windowTitle(), "Настройки Фильтра");
        EXPECT_EQ(d.parentWidget(), window.get());
        d.show();
        if (runs > 1) return 0;  // the menu item: opening is enough
        auto click = [&](int id) { d.findChild<QAbstractButton*>(QString::number(id))->click(); };
        click(ctl::FilterHostSwitch);
        auto* host = d.findChild<QLineEdit*>(QString::number(ctl::FilterHostAddress));
        // The host field starts with the default address written in dotted form.
        EXPECT_EQ(host->text(), "0.0.0.0") << "the default address, dotted";
        host->clear();
        QTest::keyClicks(host, "10.0.0.7");
        WaitForReads();
        // The filter change takes effect once the read it starts has completed.
        EXPECT_EQ(Model()->rowCount(), 1) << "the host filter shows once its read lands";
        EXPECT_EQ(Cell(0, 0), "10.0.0.7:smtp");
        click(ctl::FilterHostSwitch);
        WaitForReads();
        EXPECT_EQ(Model()->rowCount(), 4);
        click(ctl::FilterPortSwitch);
        QTest::keyClicks(d.findChild<QLineEdit*>(QString::number(ctl::FilterRangeText)), "443");
        click(ctl::FilterAdd);
        WaitForReads();
        // Adding range 443 with the port filter on leaves three rows.
        EXPECT_EQ(Model()->rowCount(), 3) << "the new range shows once its read lands";
        click(ctl::FilterOk);
        EXPECT_FALSE(d.isVisible());
        return d.result();
    });
    QAction* key = window->findChild<QAction*>(QStringLiteral("key %1").arg(cmd::Filters));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    key->trigger();
    EXPECT_EQ(runs, 1);
    // Once the dialog has closed, the host no longer holds a current dialog.
    EXPECT_EQ(window->Dialogs().Current(), nullptr);
    // Changes made inside the dialog stay in the window's settings: the port filter on, with one
    // range.
    EXPECT_EQ(settings.portFilterOn, 1u);
    EXPECT_EQ(settings.portRangeCount, 1u);

    ASSERT_TRUE(MenuAction(cmd::Filters)->isEnabled());
    MenuAction(cmd::Filters)->trigger();
    EXPECT_EQ(runs, 2);
}

// The host field while the user types an address into it, and the range field at the next
// opening, in the running window.
TEST_F(FilterCommandTest, TypingAnAddressKeepsTheListUntilItIsWholeAndTheRangeFieldShowsItsText) {
    platform.tcp.entries.push_back(Tcp(5, "10.0.0.2", 40001, "127.0.0.1", 25));
    settings.hostFilterOn = 1;
    settings.hostFilterAddress = Addr("10.0.0.2");
    BuildShown();
    ASSERT_EQ(Model()->rowCount(), 2) << "the two connections of 10.0.0.2";
    int runs = 0;
    window->Dialogs().SetRunner([&](QDialog& d) {
        ++runs;
        d.show();
        auto* host = d.findChild<QLineEdit*>(QString::number(ctl::FilterHostAddress));
        auto* range = d.findChild<QLineEdit*>(QString::number(ctl::FilterRangeText));
        auto click = [&](int id) { d.findChild<QAbstractButton*>(QString::number(id))->click(); };
        if (runs == 1) {
            QSignalSpy rebuilds(Model(), &QAbstractItemModel::modelReset);
            host->clear();
            // While the address is incomplete ("127.0" at most), the list keeps its two rows, the
            // model is not reset and the stored address does not change.
            for (const char* typed : {"1", "2", "7", ".", "0"}) {
                QTest::keyClicks(host, typed);
                WaitForReads();
                EXPECT_EQ(Model()->rowCount(), 2) << host->text().toStdString();
            }
            EXPECT_EQ(host->text(), "127.0");
            EXPECT_EQ(rebuilds.count(), 0) << "no rebuild with part of an address";
            EXPECT_EQ(settings.hostFilterAddress, Addr("10.0.0.2"));

            QTest::keyClicks(host, ".0.1");
            WaitForReads();
            EXPECT_EQ(settings.hostFilterAddress, Addr("127.0.0.1"));
            EXPECT_EQ(rebuilds.count(), 1) << "the whole address filters at once";
            EXPECT_EQ(Model()->rowCount(), 1);
            EXPECT_EQ(Cell(0, 0), "localhost:smtp");

            // Adding 8080 leaves "8080" in the field, and that text becomes the pending text for
            // the next opening.
            click(ctl::FilterPortSwitch);
            QTest::keyClicks(range, "8080");
            click(ctl::FilterAdd);
        } else {
            EXPECT_EQ(host->text(), "127.0.0.1");
            EXPECT_EQ(range->text(), "8080") << "what \"Добавить\" adds";
            // Adding 8080 a second time is accepted as a second line, so a repeated range is
            // stored twice; portRanges[1].low is 8080.
            click(ctl::FilterAdd);
            auto* lines = d.findChild<QListWidget*>(QString::number(ctl::FilterRanges));
            EXPECT_EQ(lines->count(), 2);
            EXPECT_EQ(lines->item(1)->text(), range->text());
        }
        click(ctl::FilterOk);
        EXPECT_FALSE(d.isVisible());
        return d.result();
    });
    window->OnCommand(cmd::Filters);
    WaitForReads();
    EXPECT_EQ(Model()->rowCount(), 1);
    window->OnCommand(cmd::Filters);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(settings.portRangeCount, 2u);
    EXPECT_EQ(settings.portRanges[1].low, 8080u);
}

// A warning raised inside the dialog reaches the fixture's warnings list through the window's
// warning box.
TEST_F(FilterCommandTest, WarningsOfTheDialogGoThroughTheWarningBox) {
    Build();
    window->Dialogs().SetRunner([&](QDialog& d) {
        d.findChild<QAbstractButton*>(QString::number(ctl::FilterRemove))->click();
        return 0;
    });
    // The port filter is turned on after Build but before the command, so the dialog opens with
    // its range section on. Remove with nothing selected then warns.
    settings.portFilterOn = 1;
    window->OnCommand(cmd::Filters);
    EXPECT_EQ(warnings, QStringList{QString::fromUtf8(filter_text::kNothingSelected)});
}

}  // namespace
}  // namespace tarvex::test

// The window builds, shows core's rows and status texts, and lays its children out.

#include <QHeaderView>
#include <QScrollBar>
#include <QToolButton>
#include <thread>

#include "WindowFixture.h"
#include "core/Commands.h"
#include "core/Layout.h"

namespace tarvex::test {
namespace {

using MainWindowTest = WindowFixture;

TEST_F(MainWindowTest, ShowsTheRowsOfThePlatformUdpFirst) {
    Build();
    ASSERT_NE(List(), nullptr);
    // The three rows are a UDP listener, a TCP listener and one connection, in that order.
    ASSERT_EQ(Model()->rowCount(), 3);
    EXPECT_EQ(Cell(0, 2), "UDP");
    EXPECT_EQ(Cell(0, 0), "*:*");
    EXPECT_EQ(Cell(1, 2), "TCP");
    EXPECT_EQ(Cell(1, 0), "*:*");
    EXPECT_TRUE(Cell(2, 0).startsWith("10.0.0.9:")) << Cell(2, 0).toStdString();
    EXPECT_TRUE(Cell(2, 1).startsWith("10.0.0.2:")) << Cell(2, 1).toStdString();
    EXPECT_FALSE(Cell(2, 3).isEmpty());

    const QStringList headers = {"Удаленный Ад-с", "Локальный А-с", "Протокол", "Статус"};
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(Model()->headerData(column, Qt::Horizontal).toString(), headers[column]);
    }
    // The protocol column is centred horizontally.
    EXPECT_EQ(Model()->index(0, 2).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
}

TEST_F(MainWindowTest, ListIsAReportWithOneSelectedRowAndFixedHeader) {
    Build();
    QTableView* list = List();
    EXPECT_FALSE(list->showGrid());
    EXPECT_FALSE(list->verticalHeader()->isVisibleTo(list));
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_FALSE(list->horizontalHeader()->sectionsClickable());
    EXPECT_FALSE(list->isSortingEnabled());
    // Columns 1 to 3 take their recorded widths; column 0 is derived, as the layout tests check.
    for (int column = 1; column < 4; ++column) {
        EXPECT_EQ(list->columnWidth(column), settings.columnWidth[column]);
    }
}

struct LoadMessageCase {
    const char* name;
    SettingsLoadOutcome outcome;
    const char* message;
};

class LoadMessageTest : public WindowFixture,
                        public ::testing::WithParamInterface<LoadMessageCase> {};

TEST_P(LoadMessageTest, FirstTickReportsTheLoadCountsAndViewMode) {
    // The load outcome chosen for the case is passed to Build.
    Build(GetParam().outcome);
    EXPECT_EQ(Field(1), QString::fromUtf8(GetParam().message));
    EXPECT_EQ(Status()->MessageIcon(), StatusIconInfo);
    // Field 2 shows the shown and total connection counts, and field 3 shows the view mode.
    EXPECT_EQ(Field(2), "3/3 соединения ");
    EXPECT_EQ(Field(3), "Все.......");
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, LoadMessageTest,
    ::testing::Values(LoadMessageCase{"NotFound", SettingsLoadOutcome::NotFound,
                                      "Первым Tarvex сеанс ; Значения ПоУМОЛЧАНИЮ."},
                      LoadMessageCase{"SizeMismatch", SettingsLoadOutcome::SizeMismatch,
                                      "Старая конфигур-я; Новые значения ПоУмолчан."},
                      LoadMessageCase{"ReadFailed", SettingsLoadOutcome::ReadFailed,
                                      "Дефектная конфигур-я; Значения ПоУмолчанию."},
                      LoadMessageCase{"Loaded", SettingsLoadOutcome::Loaded,
                                      "Tarvex 1.6 (Debian GNU/Linux 12 (bookworm), Linux 6.1.0)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, StatusPartsEndAt18And240And350AndTheRightEdgeFor450Pixels) {
    BuildShown(450, 300);
    // The layout is applied after showing, so the test waits for the final width.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Status()->width() == 450; }));
    // -1 means the last part reaches the right edge; in 450 pixels it spans 350 to 449.
    EXPECT_EQ(Status()->PartEdges(), (std::array<int, 4>{18, 240, 350, -1}));
    EXPECT_EQ(Status()->PartRect(3).left(), 350);
    EXPECT_EQ(Status()->PartRect(3).right(), 449);
    EXPECT_EQ(Status()->height(), kStatusBarHeight);
    // The status bar sits at the bottom edge of the central widget.
    EXPECT_EQ(Status()->geometry().bottom(), window->centralWidget()->height() - 1);
}

TEST_F(MainWindowTest, ListFillsTheClientBetweenToolbarAndStatusBar) {
    BuildShown(500, 320);
    QWidget* client = window->centralWidget();
    // The test waits for the layout to settle after showing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return List()->width() == client->width(); }));
    EXPECT_EQ(List()->y(), kToolbarHeight);
    EXPECT_EQ(List()->height(), client->height() - kToolbarHeight - kStatusBarHeight);
    EXPECT_EQ(Toolbar()->geometry(), QRect(0, 0, client->width(), kToolbarHeight));
    // Column 0 takes what the recorded widths of the others leave.
    EXPECT_EQ(List()->columnWidth(0), Column0Width(List()->viewport()->width(), settings));
}

// A record with a corrupt width: column 0 gets the low 16 bits of what the recorded widths
// leave, and the minimum where those read as zero or less.
TEST_F(MainWindowTest, ColumnZeroFollowsThe16BitRuleForCorruptRecordedWidths) {
    // `width1` is subtracted, so negative values add. -65536 adds exactly 2^16, which the 16-bit
    // cut removes, leaving extra 0. -65576 adds 2^16 + 40, leaving 40. Adding 40000 lands the
    // result in 32768 to 65535, which reads as negative in 16 bits, so the minimum applies.
    const struct {
        const char* what;
        int32_t width1;
        int extra;     // beyond what columns 2 and 3 leave
        bool minimum;  // the minimum instead
    } cases[] = {
        {"65536 less wraps to nothing less", -65536, 0, false},
        {"65576 less wraps to 40 more", -65576, 40, false},
        {"40000 less reads as negative", -40000, 0, true},
    };
    for (const auto& c : cases) {
        settings.columnWidth[1] = c.width1;
        // Rebuilt for each case, so each case's setting is read at build time.
        BuildShown(500, 320);
        // The user widens the window.
        window->resize(560, 320);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return window->centralWidget()->width() == 560 && List()->width() == 560;
        })) << c.what;
        const int left = List()->viewport()->width() - settings.columnWidth[3] -
                         settings.columnWidth[2] + c.extra;
        EXPECT_EQ(List()->columnWidth(0), c.minimum ? kMinColumn0Width : left) << c.what;
    }
}

TEST_F(MainWindowTest, ToolbarToggleMovesTheListAndRecreatesDisabledRowButtons) {
    settings.toolbarShown = 0;
    BuildShown();
    EXPECT_EQ(Toolbar(), nullptr);
    EXPECT_EQ(List()->y(), 0);
    EXPECT_FALSE(MenuAction(cmd::Toolbar)->isChecked());

    window->OnCommand(cmd::Toolbar);
    ASSERT_NE(Toolbar(), nullptr);
    EXPECT_EQ(List()->y(), kToolbarHeight);
    EXPECT_TRUE(MenuAction(cmd::Toolbar)->isChecked());
    // The toggle is recorded in the settings as 1.
    EXPECT_EQ(settings.toolbarShown, 1u);

    // A selected row, then the toolbar again: its row buttons know nothing of it.
    SelectRow(2);
    window->OnCommand(cmd::Toolbar);
    EXPECT_EQ(Toolbar(), nullptr);
    EXPECT_EQ(List()->y(), 0);
    EXPECT_FALSE(MenuAction(cmd::Toolbar)->isChecked());
    window->OnCommand(cmd::Toolbar);
    ASSERT_NE(Toolbar(), nullptr);
    for (int command : kRowCommands) {
        auto* button = Toolbar()->findChild<QAction*>(QString::number(command));
        ASSERT_NE(button, nullptr) << command;
        EXPECT_FALSE(button->isEnabled()) << command;
    }
}

TEST_F(MainWindowTest, ToolbarHasItsEntriesWithTipsAndDropDowns) {
    Build();
    QToolBar* toolbar = Toolbar();
    ASSERT_NE(toolbar, nullptr);
    // Thirteen entries and the extended view's switch.
    EXPECT_EQ(toolbar->actions().size(), 14);
    auto* refresh = toolbar->findChild<QAction*>(QString::number(cmd::Refresh));
    ASSERT_NE(refresh, nullptr);
    EXPECT_EQ(refresh->toolTip(), "Forces an update of the list of connections (F5)");
    EXPECT_TRUE(refresh->isEnabled());
    auto* cache = toolbar->findChild<QAction*>(QString::number(cmd::HostCacheButton));
    ASSERT_NE(cache, nullptr);
    // The cache button's tip is the host cache menu item's help text.
    EXPECT_EQ(cache->toolTip(), QString::fromUtf8(MenuHelpText(cmd::HostCacheMenu)));
    for (int command : {cmd::InterfaceButton, cmd::HostCacheButton}) {
        auto* button = toolbar->findChild<QToolButton*>(QString::number(command));
        ASSERT_NE(button, nullptr) << command;
        // Each of these two buttons has both a click action and a non-empty drop-down menu.
        EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup);
        ASSERT_NE(button->menu(), nullptr);
        EXPECT_FALSE(button->menu()->actions().isEmpty());
    }
}

TEST_F(MainWindowTest, StatusCanBeSetFromAnotherThread) {
    Build();
    // The thread is joined before the check, so the only remaining work is the event loop
    // delivering the change.
    std::thread worker([&] { window->SetStatus(1, StatusIconResult, "Ping :: host"); });
    worker.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Field(1) == "Ping :: host"; }));
    EXPECT_EQ(Status()->MessageIcon(), StatusIconResult);
}

TEST_F(MainWindowTest, CountsFieldLeavesTheMessageIconAlone) {
    Build();
    window->SetStatus(1, StatusIconError, "failed");
    // Writing field 2 must keep field 1's error icon.
    window->SetStatus(2, StatusIconDone, "1 entry selected");
    EXPECT_EQ(Status()->MessageIcon(), StatusIconError);
    EXPECT_EQ(Field(1), "failed");
    EXPECT_EQ(Field(2), "1 entry selected");
}

}  // namespace
}  // namespace tarvex::test

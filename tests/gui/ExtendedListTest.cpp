// The extended list: order by value in three states, the selection kept on its connection,
// rows that appeared or went, the quick filter and hidden columns; and with the extended view
// off, the list exactly as before.

#include <arpa/inet.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QTimer>
#include <cmath>

#include "ModelTestMessages.h"
#include "WindowFixture.h"
#include "core/ChangeTracker.h"
#include "core/Commands.h"
#include "fakes/SocketDetails.h"
#include "gui/extended/ExtendedSettingsStore.h"
#include "gui/list/ConnectionListView.h"
#include "gui/list/ConnectionModel.h"
#include "gui/list/ConnectionSortFilter.h"

namespace tarvex::test {
namespace {

class ExtendedListTest : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        // Remote addresses whose text order differs from their order by value.
        platform.udp.entries = {};
        platform.tcp.entries = {
            Tcp(5, "10.0.0.2", 40001, "10.0.0.10", 443),
            Tcp(5, "10.0.0.2", 40002, "10.0.0.9", 10000),
            Tcp(9, "10.0.0.2", 40003, "9.1.1.1", 80),
            Tcp(5, "10.0.0.2", 40004, "10.0.0.9", 443),
        };
    }

    ConnectionListView* View() const { return static_cast<ConnectionListView*>(List()); }
    ConnectionModel& Source() const { return View()->Model(); }
    QHeaderView* Header() const { return List()->horizontalHeader(); }
    QLineEdit* QuickFilter() const {
        return window->findChild<QLineEdit*>(QStringLiteral("quickFilter"));
    }

    // One tick of the refresh timer, the way the timer gives it.
    void Tick() {
        auto* timer = window->findChild<QTimer*>(QStringLiteral("702"));
        ASSERT_NE(timer, nullptr);
        const uint32_t before = window->Monitor().TickCount();
        timer->start(0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->Monitor().TickCount() != before; }));
        WaitForReads();
    }

    // Typed into the quick filter key by key, Cyrillic letters included.
    void TypeText(const QString& text) {
        for (const QChar c : text) {
            QTest::sendKeyEvent(QTest::Click, QuickFilter(), Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
        }
    }

    void ClickHeader(int column) {
        const QPoint at(Header()->sectionViewportPosition(column) + 4, Header()->height() / 2);
        QTest::mouseClick(Header()->viewport(), Qt::LeftButton, {}, at);
    }

    // Column `column` of every shown row, top to bottom.
    QStringList ColumnTexts(int column = 0) const {
        QStringList texts;
        for (int row = 0; row < Model()->rowCount(); ++row) texts << Cell(row, column);
        return texts;
    }

    RowChange ChangeAt(int row) const {
        return static_cast<RowChange>(
            Model()->index(row, 0).data(ConnectionModel::ChangeRole).toInt());
    }

    int RowShowing(const QString& remote) const { return ColumnTexts().indexOf(remote); }

    // The picture of the list, saved for a reader to look at.
    QImage Picture(const char* name) const {
        const QImage image = List()->grab().toImage();
        const QString dir = QStringLiteral(QT_TESTCASE_BUILDDIR "/pictures/extended-list");
        QDir().mkpath(dir);
        EXPECT_TRUE(image.save(dir + '/' + name + ".png")) << name;
        return image;
    }

    // Whether the picture has `colour` in the band of view row `row`, left of the text's end.
    bool RowHasColour(const QImage& image, int row, const QColor& colour) const {
        const QRect band = List()->visualRect(Model()->index(row, 0));
        const QPoint offset = List()->viewport()->mapTo(List(), QPoint(0, 0));
        for (int y = band.top() + 1; y < band.bottom(); ++y) {
            for (int x = 0; x < List()->viewport()->width(); ++x) {
                if (image.pixelColor(x + offset.x(), y + offset.y()) == colour) return true;
            }
        }
        return false;
    }

    QColor Palette(QPalette::ColorGroup group, QPalette::ColorRole role) const {
        return List()->palette().color(group, role);
    }
    // A departed row's text: half way from the text colour to the background.
    QColor Faded() const {
        const QColor text = Palette(QPalette::Active, QPalette::Text);
        const QColor base = Palette(QPalette::Active, QPalette::Base);
        const auto mix = [](int a, int b) { return static_cast<int>(a + (b - a) * 0.5); };
        return QColor(mix(text.red(), base.red()), mix(text.green(), base.green()),
                      mix(text.blue(), base.blue()));
    }
};

TEST_F(ExtendedListTest, OffTheListPassesThroughUnsortedAndARebuildClearsTheSelection) {
    BuildShown();
    ASSERT_FALSE(View()->ExtendedView());
    EXPECT_EQ(View()->SortFilter().sortColumn(), -1);
    EXPECT_FALSE(Header()->sectionsClickable());

    const auto samePicture = [this] {
        ASSERT_EQ(Model()->rowCount(), Source().rowCount());
        for (int row = 0; row < Source().rowCount(); ++row) {
            for (int column = 0; column < Source().columnCount(); ++column) {
                EXPECT_EQ(Cell(row, column), Source().index(row, column).data().toString())
                    << row << ',' << column;
            }
            EXPECT_EQ(View()->ListRow(row), row);
        }
    };
    samePicture();
    EXPECT_EQ(ColumnTexts(),
              QStringList({"10.0.0.10:https", "10.0.0.9:10000", "9.1.1.1:http", "10.0.0.9:https"}));

    // A click on a header, a typed filter and a hidden column change nothing while it is off.
    ClickHeader(0);
    View()->SetQuickFilter(QStringLiteral("9.1"));
    View()->SetHiddenColumns({1});
    samePicture();
    EXPECT_FALSE(List()->isColumnHidden(1));
    EXPECT_FALSE(QuickFilter()->isVisible());

    SelectRow(2);
    platform.tcp.entries.push_back(Tcp(5, "10.0.0.2", 40005, "1.1.1.1", 22));
    window->OnCommand(cmd::Refresh);
    WaitForReads();
    samePicture();
    EXPECT_EQ(window->SelectedCount(), 0);
    EXPECT_EQ(window->SelectedIndex(), -1);
    for (int row = 0; row < Model()->rowCount(); ++row) EXPECT_EQ(ChangeAt(row), RowChange::None);
}

TEST_F(ExtendedListTest, HeaderClicksSortByValueThenReverseThenKernelOrderAcrossRefreshes) {
    BuildShown();
    window->SetExtendedView(true);
    const QStringList kernelOrder = ColumnTexts();

    ClickHeader(0);
    EXPECT_EQ(ColumnTexts(),
              QStringList({"9.1.1.1:http", "10.0.0.9:https", "10.0.0.9:10000", "10.0.0.10:https"}));
    EXPECT_TRUE(Header()->isSortIndicatorShown());
    EXPECT_EQ(Header()->sortIndicatorOrder(), Qt::AscendingOrder);

    // A new connection at the next refresh takes its place in the order.
    platform.tcp.entries.push_back(Tcp(5, "10.0.0.2", 40005, "10.0.0.9", 7777));
    Tick();
    EXPECT_EQ(ColumnTexts(), QStringList({"9.1.1.1:http", "10.0.0.9:https", "10.0.0.9:7777",
                                          "10.0.0.9:10000", "10.0.0.10:https"}));

    ClickHeader(0);
    EXPECT_EQ(ColumnTexts(), QStringList({"10.0.0.10:https", "10.0.0.9:10000", "10.0.0.9:7777",
                                          "10.0.0.9:https", "9.1.1.1:http"}));
    EXPECT_EQ(Header()->sortIndicatorOrder(), Qt::DescendingOrder);
    window->OnCommand(cmd::Refresh);
    WaitForReads();
    EXPECT_EQ(ColumnTexts().first(), "10.0.0.10:https") << "the order survives a rebuild";

    ClickHeader(0);
    EXPECT_FALSE(Header()->isSortIndicatorShown());
    EXPECT_EQ(ColumnTexts(), QStringList(kernelOrder) << "10.0.0.9:7777");

    // The state column sorts by the state's number: established (5) before closing (9).
    ClickHeader(3);
    EXPECT_EQ(ColumnTexts().last(), "9.1.1.1:http");
}

TEST_F(ExtendedListTest, SortPicture) {
    BuildShown();
    window->SetExtendedView(true);
    SelectRow(2);  // 9.1.1.1, lowest by value
    ClickHeader(0);
    ASSERT_EQ(Cell(0, 0), "9.1.1.1:http");
    const QImage image = Picture("sorted-by-remote");
    const QColor highlight = Palette(QPalette::Active, QPalette::Highlight);
    EXPECT_TRUE(RowHasColour(image, 0, highlight)) << "the lowest address is on top";
    EXPECT_FALSE(RowHasColour(image, 2, highlight));
}

TEST_F(ExtendedListTest, SelectionFollowsItsConnectionAcrossRebuildsAndSorting) {
    BuildShown();
    window->SetExtendedView(true);
    ClickHeader(0);
    const int before = RowShowing("10.0.0.9:10000");
    SelectRow(before);
    ASSERT_EQ(window->SelectedCount(), 1);

    // A connection that sorts above it moves it down a row.
    platform.tcp.entries.push_back(Tcp(5, "10.0.0.2", 40005, "10.0.0.9", 22));
    window->OnCommand(cmd::Refresh);
    WaitForReads();
    const int after = RowShowing("10.0.0.9:10000");
    EXPECT_EQ(after, before + 1);
    EXPECT_EQ(window->SelectedCount(), 1);
    ASSERT_EQ(List()->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(List()->selectionModel()->selectedRows().front().row(), after);

    // Row commands take the selected connection's record from core's list.
    const int listRow = window->SelectedIndex();
    const ConnectionRecord* record = window->Monitor().GetRowRecord(listRow);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->remoteAddr, Addr("10.0.0.9"));
    EXPECT_EQ(record->remotePort, Port(10000));

    const QImage image = Picture("selection-kept");
    const QColor highlight = Palette(QPalette::Active, QPalette::Highlight);
    EXPECT_TRUE(RowHasColour(image, after, highlight));
    EXPECT_FALSE(RowHasColour(image, before, highlight));

    // Once its connection is gone, nothing is selected.
    std::erase_if(platform.tcp.entries,
                  [](const TcpEntry& e) { return e.remotePort == Port(10000); });
    window->OnCommand(cmd::Refresh);
    WaitForReads();
    EXPECT_EQ(window->SelectedCount(), 0);
    EXPECT_EQ(window->SelectedIndex(), -1);
}

TEST_F(ExtendedListTest, AppearedRowsMarkedAndDepartedRowsGreyedForTwoRefreshes) {
    BuildShown();
    window->SetExtendedView(true);
    ClickHeader(1);  // sorted, so the rows pass through the sort as well
    ModelTestMessages messages;
    ModelTestMessages::Messages().clear();
    QAbstractItemModelTester tester(Model(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    Tick();
    for (int row = 0; row < Model()->rowCount(); ++row) EXPECT_EQ(ChangeAt(row), RowChange::None);

    // Two come and one goes: the table's size changes, so the tick rebuilds.
    platform.tcp.entries.push_back(Tcp(5, "10.0.0.2", 40005, "10.0.0.77", 22));
    platform.tcp.entries.push_back(Tcp(5, "10.0.0.2", 40006, "10.0.0.78", 22));
    std::erase_if(platform.tcp.entries,
                  [](const TcpEntry& e) { return e.localPort == Port(40002); });
    Tick();
    const int appeared = RowShowing("10.0.0.77:ssh");
    const int departed = RowShowing("10.0.0.9:10000");
    ASSERT_GE(appeared, 0);
    ASSERT_EQ(departed, 1) << "a departed row stays where it was";
    EXPECT_EQ(ChangeAt(appeared), RowChange::Appeared);
    EXPECT_EQ(ChangeAt(departed), RowChange::Departed);
    EXPECT_EQ(Model()->rowCount(), 6);
    EXPECT_FALSE(Model()->flags(Model()->index(departed, 0)) & Qt::ItemIsSelectable);
    // The counts leave the departed row out.
    EXPECT_EQ(Field(2), "5/5 соединения ");
    EXPECT_EQ(window->Monitor().CountConnections(), 5u);

    const QImage image = Picture("appeared-and-departed");
    const QColor base = Palette(QPalette::Active, QPalette::Base);
    const QColor highlight = Palette(QPalette::Active, QPalette::Highlight);
    const QColor tint((base.red() * 65 + highlight.red() * 35) / 100,
                      (base.green() * 65 + highlight.green() * 35) / 100,
                      (base.blue() * 65 + highlight.blue() * 35) / 100);
    const QColor greyText = Faded();
    const QColor text = Palette(QPalette::Active, QPalette::Text);
    ASSERT_NE(greyText, text);
    EXPECT_TRUE(RowHasColour(image, appeared, tint)) << tint.name().toStdString();
    EXPECT_FALSE(RowHasColour(image, 0, tint));
    EXPECT_TRUE(RowHasColour(image, departed, greyText)) << greyText.name().toStdString();
    EXPECT_FALSE(RowHasColour(image, departed, text));
    EXPECT_TRUE(RowHasColour(image, 0, text));

    Tick();  // the second refresh: both still marked
    EXPECT_EQ(ChangeAt(RowShowing("10.0.0.77:ssh")), RowChange::Appeared);
    EXPECT_EQ(ChangeAt(RowShowing("10.0.0.9:10000")), RowChange::Departed);

    Tick();  // the third: the marks are gone, and the departed row with them
    EXPECT_EQ(RowShowing("10.0.0.9:10000"), -1);
    EXPECT_EQ(Model()->rowCount(), 5);
    for (int row = 0; row < Model()->rowCount(); ++row) EXPECT_EQ(ChangeAt(row), RowChange::None);
    EXPECT_TRUE(ModelTestMessages::Messages().isEmpty())
        << ModelTestMessages::Messages().join('\n').toStdString();
}

TEST_F(ExtendedListTest, AViewModeChangeIsNoNews) {
    BuildShown();
    window->SetExtendedView(true);
    window->OnCommand(cmd::ViewTransient);
    WaitForReads();
    EXPECT_EQ(ColumnTexts(), QStringList({"9.1.1.1:http"}));
    window->OnCommand(cmd::ViewAll);
    WaitForReads();
    EXPECT_EQ(Model()->rowCount(), 4);
    for (int row = 0; row < Model()->rowCount(); ++row) EXPECT_EQ(ChangeAt(row), RowChange::None);
}

TEST_F(ExtendedListTest, QuickFilterNarrowsTheProgramsFiltersWhateverTheCase) {
    BuildShown();
    window->SetExtendedView(true);
    ASSERT_TRUE(QuickFilter()->isVisible());
    EXPECT_LE(QuickFilter()->geometry().bottom(), List()->geometry().top());

    // "/" from the list takes the focus to the field.
    List()->setFocus();
    QTest::keyClick(List(), Qt::Key_Slash);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QuickFilter()->hasFocus(); }));
    TypeText(QStringLiteral("зАКРЫТЬ"));  // state 9 reads "Закрыть"
    EXPECT_EQ(ColumnTexts(), QStringList({"9.1.1.1:http"}));

    SelectRow(0);
    const QImage image = Picture("quick-filter");
    EXPECT_TRUE(RowHasColour(image, 0, Palette(QPalette::Active, QPalette::Highlight)));
    EXPECT_EQ(Model()->rowCount(), 1);

    // The program's own view mode still applies first: the row is not listed at all.
    window->OnCommand(cmd::ViewEstablished);
    WaitForReads();
    EXPECT_EQ(Model()->rowCount(), 0);
    window->OnCommand(cmd::ViewAll);
    WaitForReads();
    EXPECT_EQ(Model()->rowCount(), 1);

    // The filter looks only at columns that are shown.
    View()->SetHiddenColumns({3});
    EXPECT_EQ(Model()->rowCount(), 0);
    View()->SetHiddenColumns({});

    // Escape empties the field, and every row is back; Ctrl+L finds the field again.
    QTest::keyClick(QuickFilter(), Qt::Key_Escape);
    EXPECT_TRUE(QuickFilter()->text().isEmpty());
    EXPECT_EQ(Model()->rowCount(), 4);
    List()->setFocus();
    QTest::keyClick(List(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QuickFilter()->hasFocus(); }));
    TypeText(QStringLiteral("10.0.0.9"));
    EXPECT_EQ(Model()->rowCount(), 2);

    // Off again: the field goes and takes its text with it.
    window->SetExtendedView(false);
    EXPECT_FALSE(QuickFilter()->isVisible());
    EXPECT_EQ(Model()->rowCount(), 4);
}

TEST_F(ExtendedListTest, ColumnsHideFromTheHeaderMenuButOneStaysAndWidthsAreKept) {
    BuildShown();
    const int width1 = List()->columnWidth(1);
    window->SetExtendedView(true);
    View()->SetHiddenColumns({1, 2});
    EXPECT_TRUE(List()->isColumnHidden(1));
    EXPECT_TRUE(List()->isColumnHidden(2));
    EXPECT_EQ(View()->HiddenColumns(), (std::vector<int>{1, 2}));
    // The record keeps the width the column had.
    EXPECT_EQ(window->CaptureWindowState().columnWidth[1], width1);

    View()->SetHiddenColumns({0, 1, 2, 3});
    EXPECT_FALSE(List()->isColumnHidden(0)) << "one column always stays";

    window->SetExtendedView(false);
    for (int column = 0; column < 4; ++column) EXPECT_FALSE(List()->isColumnHidden(column));
    EXPECT_EQ(List()->columnWidth(1), width1);
    window->SetExtendedView(true);
    EXPECT_TRUE(List()->isColumnHidden(1)) << "the choice comes back with the extended view";
}

// The extended columns' widths go to the extended settings file, never to the record, and come
// back when the view is switched on again and in the next run.
TEST_F(ExtendedListTest, ExtendedColumnWidthsAreKeptInTheirOwnFile) {
    BuildShown();
    auto* toggle = window->findChild<QAction*>(QStringLiteral("extended view"));
    ASSERT_NE(toggle, nullptr);
    toggle->trigger();
    WaitForReads();
    const int width0 = List()->columnWidth(0);
    List()->setColumnWidth(column::Sent, 123);
    View()->SetHiddenColumns({column::Rtt});
    List()->horizontalHeader()->resizeSection(column::Listed, 77);

    toggle->trigger();  // off: the widths are kept as the columns go
    WaitForReads();
    const ExtendedSettings stored = LoadExtendedSettings(window->extendedSettingsFile);
    ASSERT_EQ(stored.columnWidths.size(), 5u);
    EXPECT_EQ(stored.columnWidths[column::Sent - column::kBaseCount], 123);
    EXPECT_EQ(stored.columnWidths[column::Listed - column::kBaseCount], 77);
    EXPECT_GT(stored.columnWidths[column::Rtt - column::kBaseCount], 0) << "hidden, width kept";
    EXPECT_EQ(window->CaptureWindowState().columnWidth[0], width0) << "the record's own";

    toggle->trigger();
    WaitForReads();
    EXPECT_EQ(List()->columnWidth(column::Sent), 123);
    EXPECT_EQ(List()->columnWidth(column::Listed), 77);

    // A width changed by dragging is saved at the end of the run, beside the record.
    List()->horizontalHeader()->resizeSection(column::Process, 211);
    window->SaveExtendedLayout();
    EXPECT_EQ(LoadExtendedSettings(window->extendedSettingsFile).columnWidths[0], 211);
}

// The same behaviour through the program's own switch, with IPv6 rows and the extended columns.
TEST_F(ExtendedListTest, TheViewMenusSwitchTurnsTheListBehaviourOnAndOff) {
    settings.serviceNames = 0;
    // IPv4 rows come from the tables as ever; the details add IPv6 and the extended values.
    platform.tcp.entries = {
        Tcp(5, "10.0.0.2", 40001, "10.0.0.10", 443),
        Tcp(5, "10.0.0.2", 40002, "10.0.0.9", 443),
    };
    platform.details = {
        Detail(true, 6, "2001:db8::1", 443, "2001:db8::2", 50000, 5, 1),
        Detail(true, 4, "10.0.0.2", 40001, "10.0.0.10", 443, 5, 2),
        Detail(true, 4, "10.0.0.2", 40002, "10.0.0.9", 443, 5, 3),
    };
    BuildShown();
    auto* toggle = window->findChild<QAction*>(QStringLiteral("extended view"));
    ASSERT_NE(toggle, nullptr);
    toggle->trigger();
    WaitForReads();
    ASSERT_TRUE(View()->ExtendedView());
    EXPECT_TRUE(QuickFilter()->isVisible());

    ClickHeader(0);
    const QStringList sorted = ColumnTexts();
    ASSERT_EQ(sorted.size(), 3) << sorted.join(' ').toStdString();
    EXPECT_EQ(sorted.indexOf("10.0.0.9:443") + 1, sorted.indexOf("10.0.0.10:443"));
    EXPECT_EQ(sorted.indexOf("10.0.0.10:443") + 1, sorted.indexOf("[2001:db8::2]:50000"))
        << "IPv4 before IPv6";

    platform.details.push_back(Detail(true, 4, "10.0.0.2", 40003, "10.0.0.5", 443, 5, 4));
    platform.tcp.entries.push_back(Tcp(5, "10.0.0.2", 40003, "10.0.0.5", 443));
    Tick();
    const int appeared = RowShowing("10.0.0.5:443");
    ASSERT_GE(appeared, 0);
    EXPECT_EQ(ChangeAt(appeared), RowChange::Appeared);
    EXPECT_LT(appeared, ColumnTexts().indexOf("10.0.0.9:443")) << "placed by the order";

    toggle->trigger();
    WaitForReads();
    EXPECT_FALSE(View()->ExtendedView());
    EXPECT_FALSE(QuickFilter()->isVisible());
    EXPECT_EQ(View()->SortFilter().sortColumn(), -1);
    for (int row = 0; row < Model()->rowCount(); ++row) {
        EXPECT_EQ(ChangeAt(row), RowChange::None);
        EXPECT_EQ(View()->ListRow(row), row);
    }
}

TEST_F(ExtendedListTest, OrderAndHiddenColumnsGoToTheSettingsAndComeBack) {
    BuildShown();
    window->SetExtendedView(true);
    ExtendedSettings stored;
    stored.hiddenColumns = {2, 7, -1};  // columns this list does not have are left out
    stored.sortColumn = 1;
    stored.sortDescending = true;
    View()->ApplyLayout(stored);
    EXPECT_TRUE(List()->isColumnHidden(2));
    EXPECT_EQ(View()->SortFilter().sortColumn(), 1);
    EXPECT_EQ(View()->SortFilter().sortOrder(), Qt::DescendingOrder);
    EXPECT_EQ(Cell(0, 1), "10.0.0.2:40004");

    int changes = 0;
    View()->onLayoutChanged = [&changes] { ++changes; };
    ClickHeader(1);  // third state: the kernel's order
    EXPECT_EQ(changes, 1);
    ExtendedSettings saved;
    View()->StoreLayout(saved);
    EXPECT_EQ(saved.sortColumn, -1);
    EXPECT_FALSE(saved.sortDescending);
    EXPECT_EQ(saved.hiddenColumns, (std::vector<int>{2}));

    stored.sortColumn = 9;  // out of range: the kernel's order
    View()->ApplyLayout(stored);
    EXPECT_EQ(View()->SortFilter().sortColumn(), -1);
}

// WCAG's contrast ratio of two colours, 1 to 21.
double Contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct Theme {
    const char* name;
    QPalette palette;
};

QPalette DarkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Base, QColor(0x24, 0x24, 0x24));
    p.setColor(QPalette::AlternateBase, QColor(0x2e, 0x2e, 0x2e));
    p.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
    p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    return p;
}

// The same pictures in a light and a dark theme: the marks and the order must read in both.
class ExtendedListPictures : public ExtendedListTest,
                             public ::testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        ExtendedListTest::SetUp();
        saved_ = QApplication::palette();
        if (std::string(GetParam()) == "dark") QApplication::setPalette(DarkPalette());
    }
    void TearDown() override {
        window.reset();
        QApplication::setPalette(saved_);
        ExtendedListTest::TearDown();
    }
    QImage Themed(const std::string& name) const {
        return Picture((name + "-" + GetParam()).c_str());
    }

  private:
    QPalette saved_;
};

TEST_P(ExtendedListPictures, MarksOrderAndQuickFilterReadInTheTheme) {
    BuildShown();
    window->SetExtendedView(true);
    const QColor base = Palette(QPalette::Active, QPalette::Base);
    const QColor text = Palette(QPalette::Active, QPalette::Text);
    const QColor highlight = Palette(QPalette::Active, QPalette::Highlight);
    if (std::string(GetParam()) == "dark") {
        ASSERT_LT(base.lightness(), text.lightness()) << "the dark palette is in use";
    }

    // Sorted by remote address, by value: 9.1.1.1 on top, the selection drawn in the theme's own
    // selection colour.
    ClickHeader(0);
    ASSERT_EQ(Cell(0, 0), "9.1.1.1:http");
    SelectRow(0);
    const QImage sorted = Themed("sorted-by-remote");
    EXPECT_TRUE(RowHasColour(sorted, 0, highlight));
    EXPECT_FALSE(RowHasColour(sorted, 1, highlight));
    List()->clearSelection();

    Tick();
    platform.tcp.entries.push_back(Tcp(5, "10.0.0.2", 40005, "10.0.0.77", 22));
    std::erase_if(platform.tcp.entries,
                  [](const TcpEntry& e) { return e.localPort == Port(40002); });
    platform.tcp.entries.push_back(Tcp(5, "10.0.0.2", 40006, "10.0.0.78", 22));
    Tick();
    const int appeared = RowShowing("10.0.0.77:ssh");
    const int departed = RowShowing("10.0.0.9:10000");
    const int old = RowShowing("9.1.1.1:http");
    ASSERT_GE(appeared, 0);
    ASSERT_GE(departed, 0);
    const QImage marks = Themed("appeared-and-departed");
    const QColor tint((base.red() * 65 + highlight.red() * 35) / 100,
                      (base.green() * 65 + highlight.green() * 35) / 100,
                      (base.blue() * 65 + highlight.blue() * 35) / 100);
    const QColor grey = Faded();
    EXPECT_TRUE(RowHasColour(marks, appeared, tint)) << tint.name().toStdString();
    EXPECT_FALSE(RowHasColour(marks, old, tint));
    EXPECT_TRUE(RowHasColour(marks, old, base));
    EXPECT_TRUE(RowHasColour(marks, departed, grey)) << grey.name().toStdString();
    EXPECT_FALSE(RowHasColour(marks, departed, text));
    // Legible: the new row's text stands out from its tint, the greyed one from the base.
    EXPECT_GE(Contrast(text, tint), 4.5) << GetParam();
    EXPECT_GE(Contrast(grey, base), 3.0) << GetParam();
    EXPECT_GE(Contrast(tint, base), 1.2) << "the tint must show: " << GetParam();

    // The quick filter with Cyrillic text, drawn in the field and narrowing the rows.
    List()->setFocus();
    QTest::keyClick(List(), Qt::Key_Slash);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QuickFilter()->hasFocus(); }));
    TypeText(QStringLiteral("зАКРЫТЬ"));
    EXPECT_EQ(ColumnTexts(), QStringList({"9.1.1.1:http"}));
    const QImage filtered = Themed("quick-filter");
    const QImage whole = window->grab().toImage();
    whole.save(QStringLiteral(QT_TESTCASE_BUILDDIR "/pictures/extended-list/quick-filter-window-") +
               GetParam() + ".png");
    const QRect field(QuickFilter()->mapTo(window.get(), QPoint(0, 0)), QuickFilter()->size());
    const QColor fieldText = QuickFilter()->palette().color(QPalette::Active, QPalette::Text);
    int glyphPixels = 0;
    for (int y = field.top(); y <= field.bottom(); ++y) {
        for (int x = field.left(); x <= field.right(); ++x) {
            if (Contrast(whole.pixelColor(x, y), fieldText) < 1.5) ++glyphPixels;
        }
    }
    EXPECT_GT(glyphPixels, 20) << "the typed letters are drawn";
    EXPECT_TRUE(RowHasColour(filtered, 0, text));
}

INSTANTIATE_TEST_SUITE_P(Themes, ExtendedListPictures, ::testing::Values("light", "dark"));

}  // namespace
}  // namespace tarvex::test

// The list: its model, selection notices, rebuilds and the row context menu.

#include <QAbstractItemModelTester>
#include <QScrollBar>

#include "ModelTestMessages.h"
#include "WindowFixture.h"
#include "core/Commands.h"
#include "gui/main/MenuBuilder.h"

namespace tarvex::test {
namespace {

ConnectionList Rows(int count) {
    ConnectionList rows;
    for (int i = 0; i < count; ++i) {
        ConnectionRow row;
        row.remote = "10.0.0." + std::to_string(i % 250) + ":http";
        row.local = "*:" + std::to_string(i);
        row.protocol = i % 2 ? kProtocolTcp : kProtocolUdp;
        row.tcpState = i % 2 ? 5 : 0;
        rows.push_back(std::move(row));
    }
    return rows;
}

// The tester runs in Warning mode, so it reports problems as warnings, which ModelTestMessages
// collects. Clearing that list first keeps messages from earlier tests out. The last check fails
// with every collected message joined. The model goes through two resets (5, then 12 rows) and
// then Clear.
TEST(ConnectionModelTest, PassesTheModelTesterThroughResets) {
    ModelTestMessages messages;
    ModelTestMessages::Messages().clear();
    ConnectionModel model;
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    const ConnectionList first = Rows(5);
    const ConnectionList second = Rows(12);
    model.ShowRows(first);
    EXPECT_EQ(model.rowCount(), 5);
    model.ShowRows(second);
    EXPECT_EQ(model.rowCount(), 12);
    // Row 11 is odd, so Rows made it TCP with tcpState 5. Column 3 must show that state as
    // "Established", and column 2 must show the protocol.
    EXPECT_EQ(model.index(11, 3).data().toString(), "Established");
    EXPECT_EQ(model.index(11, 2).data().toString(), "TCP");
    model.Clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(ModelTestMessages::Messages().isEmpty())
        << ModelTestMessages::Messages().join('\n').toStdString();
}

TEST(ConnectionModelTest, RowsDroppedByCoreBeforeTheResetAreNotRead) {
    ConnectionModel model;
    ConnectionList rows = Rows(4);
    model.ShowRows(rows);
    // Nothing tells the model about the emptied list. The checks below expect row 3 to give an
    // invalid value and empty text rather than be read from the list.
    rows.clear();  // core empties the list, the reset comes after
    EXPECT_FALSE(model.index(3, 0).data().isValid());
    EXPECT_TRUE(model.Column0Text(3).empty());
}

using ListTest = WindowFixture;

// A row to select alone, and the hint that status field 1 must then show.
struct SelectionCase {
    int row;
    const char* hint;
};

TEST_F(ListTest, SelectingShowsTheHintAndOneEntryClearingShowsReady) {
    Build();
    // Which hint each row gets depends on the fixture's own connections: row 0 gets the "*:*"
    // hint, row 2 the general one.
    const SelectionCase cases[] = {
        {0, "*:* means that any remote address and port is accepted"},
        {2, "Double click for information or right click for tools"},
    };
    for (const SelectionCase& c : cases) {
        // Field 2 is emptied before each selection, so the "1 entry selected" check sees text
        // written by that selection.
        window->SetStatus(2, 0, "");
        SelectRow(c.row);
        EXPECT_EQ(Field(1), QString::fromUtf8(c.hint)) << c.row;
        EXPECT_EQ(Status()->MessageIcon(), StatusIconHint);
        EXPECT_EQ(Field(2), "1 entry selected");
        EXPECT_EQ(window->SelectedIndex(), c.row);
        EXPECT_EQ(window->SelectedCount(), 1);
    }
    // Clearing the selection must bring back "Ready" with the info icon and SelectedIndex -1. It
    // must also disable each row command's toolbar action, which is found by its object name, the
    // command number.
    List()->selectionModel()->clearSelection();
    EXPECT_EQ(Field(1), "Ready");
    EXPECT_EQ(Status()->MessageIcon(), StatusIconInfo);
    EXPECT_EQ(window->SelectedIndex(), -1);
    for (int command : kRowCommands) {
        auto* button = Toolbar()->findChild<QAction*>(QString::number(command));
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->isEnabled()) << command;
    }
}

TEST_F(ListTest, RefreshKeepsTheScrollPositionAndClearsTheSelection) {
    // 300 rows with local ports 1000 to 1299 make the list taller than a 500 x 300 window. With
    // the one row added below and the fixture's other rows, the expected total is 304.
    for (uint16_t port = 1000; port < 1300; ++port) {
        platform.tcp.entries.push_back(Tcp(5, "10.0.0.2", port, "10.0.0.7", 80));
    }
    BuildShown(500, 300);
    QScrollBar* bar = List()->verticalScrollBar();
    // The scroll bar's range is set only once the view has laid out its rows, so this waits for it
    // before scrolling.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 100; }));
    bar->setValue(100);
    SelectRow(120);
    ASSERT_EQ(window->SelectedCount(), 1);

    platform.tcp.entries.push_back(Tcp(5, "10.0.0.2", 2000, "10.0.0.8", 80));
    // A refresh rebuilds the list. The selection must go, but the scroll value of 100 must stay.
    window->OnCommand(cmd::Refresh);
    WaitForReads();
    // The wait lets the deferred relayout run, so a reset scroll position would show up before the
    // checks.
    QTest::qWait(20);  // the view lays its rows out again later

    EXPECT_EQ(Model()->rowCount(), 304);
    EXPECT_EQ(window->SelectedCount(), 0);
    EXPECT_EQ(bar->value(), 100);
    EXPECT_EQ(Field(2), "304/304 соединения ");
}

// The list keeps the user's place: the connection at the top of the viewport stays there.
TEST_F(ListTest, RebuildKeepsTheTopRowsConnectionAtTheTop) {
    // Established TCP entries for local ports in the half-open range [from, to).
    const auto ports = [](uint16_t from, uint16_t to) {
        std::vector<TcpEntry> out;
        for (uint16_t port = from; port < to; ++port) {
            out.push_back(Tcp(5, "10.0.0.2", port, "10.0.0.7", 80));
        }
        return out;
    };
    const auto join = [](std::vector<TcpEntry> a, const std::vector<TcpEntry>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Each case starts with ports 1000 to 1299 and port 1100 at the top. Adding 50 rows above
    // moves that connection to index 150, and removing 50 moves it to 50; either way it must stay
    // on top. If it is removed, 1101 takes its place. An empty list leaves TopRow at -1.
    const struct {
        const char* name;
        std::vector<TcpEntry> after;
        QString top;  // local text of the top row afterwards; empty: no rows
    } cases[] = {
        {"rows added above", join(ports(500, 550), ports(1000, 1300)), "10.0.0.2:1100"},
        {"rows removed above", ports(1050, 1300), "10.0.0.2:1100"},
        {"top row removed", join(ports(1000, 1100), ports(1101, 1300)), "10.0.0.2:1101"},
        {"empty list", {}, ""},
    };
    // With no UDP rows, row i is the connection on port 1000 + i.
    platform.udp.entries.clear();
    platform.tcp.entries = ports(1000, 1300);
    BuildShown(500, 300);
    QScrollBar* bar = List()->verticalScrollBar();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The list is reset before each case, since the previous case changed it.
        platform.tcp.entries = ports(1000, 1300);
        window->OnCommand(cmd::Refresh);
        WaitForReads();
        ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 100; }));
        bar->setValue(100);
        // A scroll value of 100 puts row 100, port 1100, at the top of the viewport. Column 1
        // holds the local text.
        ASSERT_EQ(Cell(window->TopRow(), 1), "10.0.0.2:1100");

        platform.tcp.entries = c.after;
        window->OnCommand(cmd::Refresh);
        WaitForReads();
        if (c.top.isEmpty()) {
            EXPECT_EQ(window->TopRow(), -1);
            continue;
        }
        EXPECT_EQ(Cell(window->TopRow(), 1), c.top);
        // rowAt(0) confirms the view really shows TopRow's row at its top edge.
        EXPECT_EQ(List()->rowAt(0), window->TopRow());
    }
}

TEST_F(ListTest, DoubleClickOnARowWithoutHostPartReportsIt) {
    Build();
    // A single row whose remote text has no host part. A double click must report the failure in
    // field 1 with the error icon.
    ConnectionList rows(1);
    rows[0].remote = "nohost";
    rows[0].local = "*:1";
    window->ShowRows(rows);
    emit List()->doubleClicked(Model()->index(0, 0));
    EXPECT_EQ(Field(1), "Не мог получить информацию....");
    EXPECT_EQ(Status()->MessageIcon(), StatusIconError);
}

// The listening record has no remote address, while the remote one has an address. The labels are
// compared in order, skipping separators.
TEST(RowContextMenuTest, HasItsItemsAndOffersRemoteCommandsOnlyForARemoteEnd) {
    ConnectionRecord listening;
    listening.noRemoteAddress = true;
    ConnectionRecord remote;
    remote.remoteAddr = Addr("10.0.0.9");
    const std::unique_ptr<QMenu> menu = BuildRowContextMenu(&listening, {});
    QStringList texts;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator()) texts << action->text();
    }
    EXPECT_EQ(texts, (QStringList{"Пинг Хост", "Поиск Хоста", "Запрос Webserver",
                                  "Закрыть Подключение", "Отключить Все Фильтры",
                                  "Копировать в Буфер обмена", "Наблюдать Только Этот Хост"}));

    // Actions with data 0 carry no command and are skipped. Every command but FiltersOff counts as
    // remote-only, so it must be disabled for nullptr and the listening record. Any command that
    // is not built must be disabled for all three records.
    const std::array<const ConnectionRecord*, 3> records = {nullptr, &listening, &remote};
    for (const ConnectionRecord* record : records) {
        const std::unique_ptr<QMenu> m = BuildRowContextMenu(record, {});
        for (QAction* action : m->actions()) {
            const int command = action->data().toInt();
            if (command == 0) continue;
            const bool remoteOnly = command != cmd::FiltersOff;
            if (!IsCommandBuilt(command) || (remoteOnly && record != &remote)) {
                EXPECT_FALSE(action->isEnabled()) << command;
            }
        }
    }
}

}  // namespace
}  // namespace tarvex::test

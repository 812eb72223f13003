// The list under the mouse and the keys, as a user drives it: which clicks act, what a moved
// selection leaves on the row buttons, and a press below the last row (the item view itself
// lets go of the selection there; the window must follow with "Ready" and end the pause).

#include <QApplication>
#include <QTimer>

#include "WindowFixture.h"
#include "core/Commands.h"

namespace tarvex::test {
namespace {

class ListMouseTest : public WindowFixture {
  protected:
    // Rows: 0 UDP "*:*", 1 TCP listener "*:*", 2 "10.0.0.9:https".
    QWidget* Viewport() const { return List()->viewport(); }
    QPoint CellCentre(int row, int column) const {
        return List()->visualRect(Model()->index(row, column)).center();
    }
    // A point of the blank area below the last row.
    QPoint BelowTheRows() const {
        const QRect last = List()->visualRect(Model()->index(Model()->rowCount() - 1, 0));
        return {last.center().x(), (last.bottom() + Viewport()->height()) / 2};
    }
    void Click(QPoint at) { Pointer(QTest::MouseClick, Viewport(), Qt::LeftButton, at); }

    // Right-clicks at `at`; the texts of the pop-up menu that opened (closed again), or
    // nothing when none opened.
    QStringList RightClick(QPoint at) {
        QStringList opened;
        QTimer watcher;
        watcher.setInterval(10);
        QObject::connect(&watcher, &QTimer::timeout, [&opened] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* action : menu->actions()) {
                if (!action->isSeparator()) opened << action->text();
            }
            menu->close();
        });
        watcher.start();
        Pointer(QTest::MouseClick, Viewport(), Qt::RightButton, at);
        QTest::qWait(50);  // a menu opened later would show up here
        return opened;
    }

    bool ButtonEnabled(int command) const {
        auto* button = Toolbar()->findChild<QAction*>(QString::number(command));
        EXPECT_NE(button, nullptr) << command;
        return button && button->isEnabled();
    }
    // The row buttons this build carries (copy and close): enabled or not, all alike.
    void ExpectRowButtons(bool enabled, const char* what) const {
        for (int command : kRowCommands) {
            EXPECT_EQ(ButtonEnabled(command), enabled && IsCommandBuilt(command))
                << what << ": " << command;
        }
    }
};

TEST_F(ListMouseTest, DoubleClickActsOnlyOnTheFirstColumn) {
    BuildShown();
    // A row without a host part reports it on a double click that counts.
    ConnectionList rows(1);
    rows[0].remote = "nohost";
    rows[0].local = "*:1";
    rows[0].tcpState = 5;
    window->ShowRows(rows);
    const struct {
        int column;
        bool reported;
    } cases[] = {{0, true}, {1, false}, {2, false}, {3, false}};
    for (const auto& c : cases) {
        window->SetStatus(1, StatusIconInfo, "before");
        Pointer(QTest::MouseDClick, Viewport(), Qt::LeftButton, CellCentre(0, c.column));
        EXPECT_EQ(Field(1), c.reported ? "Не мог получить информацию...." : "before") << c.column;
    }
}

TEST_F(ListMouseTest, ContextMenuOpensOnlyOverTheFirstColumnOfARow) {
    BuildShown();
    const QStringList menu = {"Пинг Хост",
                              "Поиск Хоста",
                              "Запрос Webserver",
                              "Закрыть Подключение",
                              "Отключить Все Фильтры",
                              "Копировать в Буфер обмена",
                              "Наблюдать Только Этот Хост"};
    const struct {
        const char* what;
        QPoint at;
        bool opens;
    } cases[] = {
        {"remote address", CellCentre(2, 0), true},
        {"local address", CellCentre(2, 1), false},
        {"protocol", CellCentre(2, 2), false},
        {"state", CellCentre(2, 3), false},
        {"listener's first column", CellCentre(1, 0), true},
        {"below the rows", BelowTheRows(), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RightClick(c.at), c.opens ? menu : QStringList()) << c.what;
    }
}

TEST_F(ListMouseTest, MovingTheSelectionToAListenerLeavesTheRowButtonsDisabled) {
    BuildShown();
    const char* const kHint = "Double click for information or right click for tools";
    const char* const kWildcardHint = "*:* means that any remote address and port is accepted";
    const struct {
        const char* what;
        int from;  // -1: nothing selected before
        int to;
        bool byKey;  // moved with the arrow key instead of a click
        bool enabled;
        const char* message;
    } cases[] = {
        {"nothing to a connection", -1, 2, false, true, kHint},
        {"connection to the TCP listener", 2, 1, false, false, kWildcardHint},
        {"connection to the UDP listener", 2, 0, false, false, kWildcardHint},
        {"listener to a connection", 1, 2, false, true, kHint},
        {"connection to the listener above, by key", 2, 1, true, false, kWildcardHint},
        {"listener to the connection below, by key", 1, 2, true, true, kHint},
    };
    for (const auto& c : cases) {
        List()->clearSelection();
        if (c.from >= 0) Click(CellCentre(c.from, 0));
        if (c.byKey) {
            QTest::keyClick(List(), c.to < c.from ? Qt::Key_Up : Qt::Key_Down);
        } else {
            Click(CellCentre(c.to, 0));
        }
        ASSERT_EQ(window->SelectedIndex(), c.to) << c.what;
        ExpectRowButtons(c.enabled, c.what);
        EXPECT_EQ(Field(1), QString::fromUtf8(c.message)) << c.what;
        EXPECT_EQ(Field(2), "1 entry selected") << c.what;
    }
}

TEST_F(ListMouseTest, PressBelowTheRowsClearsTheSelection) {
    BuildShown();
    const struct {
        const char* what;
        Qt::MouseButton button;
    } cases[] = {{"left", Qt::LeftButton}, {"right", Qt::RightButton}};
    for (const auto& c : cases) {
        Click(CellCentre(2, 0));
        ASSERT_EQ(window->SelectedCount(), 1) << c.what;
        ExpectRowButtons(true, c.what);
        if (c.button == Qt::RightButton) {
            EXPECT_TRUE(RightClick(BelowTheRows()).isEmpty()) << c.what;
        } else {
            Click(BelowTheRows());
        }
        EXPECT_EQ(window->SelectedCount(), 0) << c.what;
        EXPECT_EQ(Field(1), "Ready") << c.what;
        EXPECT_EQ(Status()->MessageIcon(), StatusIconInfo) << c.what;
        ExpectRowButtons(false, c.what);
    }
}

TEST_F(ListMouseTest, PressBelowTheRowsEndsThePauseOfASelection) {
    settings.autoPauseOnSelect = 1;
    BuildShown();
    Click(CellCentre(2, 0));
    platform.tcp.entries.push_back(Tcp(5, "10.0.0.2", 40001, "10.0.0.7", 80));
    window->Monitor().RefreshTick();
    WaitForReads();
    EXPECT_EQ(Model()->rowCount(), 3) << "a selected row holds the list";

    Click(BelowTheRows());
    platform.tcp.entries.push_back(Tcp(5, "10.0.0.2", 40002, "10.0.0.7", 80));
    window->Monitor().RefreshTick();
    WaitForReads();
    EXPECT_EQ(Model()->rowCount(), 5);
}

}  // namespace
}  // namespace tarvex::test

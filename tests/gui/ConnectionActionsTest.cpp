// Copy and close from the window: the real clipboard, and where these commands are offered.
#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QToolButton>

#include "WindowFixture.h"
#include "core/Commands.h"
#include "gui/main/MenuBuilder.h"

namespace tarvex::test {
namespace {

class ActionsTest : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        // Two connections are added to what the fixture already has; the second has remote port 0.
        platform.tcp.entries.push_back(Tcp(5, "10.0.0.2", 40001, "127.0.0.1", 80));
        platform.tcp.entries.push_back(Tcp(3, "10.0.0.2", 40002, "10.0.0.5", 0));
    }
    // Toolbar actions are found by an object name equal to their command number.
    QAction* Button(int command) const {
        return Toolbar()->findChild<QAction*>(QString::number(command));
    }
};

TEST_F(ActionsTest, CopyPutsTheHostPartOnTheRealClipboard) {
    Build();
    // Rows: UDP *:*, listener *:*, 10.0.0.9:https, localhost:http, 10.0.0.5.
    ASSERT_EQ(Model()->rowCount(), 5);
    QClipboard* clipboard = QGuiApplication::clipboard();
    const struct {
        int row;
        const char* copied;   // nullptr: the clipboard keeps what it had
        const char* message;  // field 1 afterwards
    } cases[] = {
        {3, "localhost", "Double click for information or right click for tools"},
        {2, "10.0.0.9", "Double click for information or right click for tools"},
        {1, nullptr, "*:* means that any remote address and port is accepted"},
        {4, nullptr, "Не мог получить информацию...."},
    };
    for (const auto& c : cases) {
        // The clipboard is set to a known text before each copy, so a copy that does nothing is
        // visible as "before" remaining.
        clipboard->setText(QStringLiteral("before"));
        SelectRow(c.row);
        window->OnCommand(cmd::CopyHost);
        // The listener row and the row that gets the failure message copy nothing; only field 1
        // tells them apart.
        EXPECT_EQ(clipboard->text(), c.copied ? QString::fromUtf8(c.copied) : "before") << c.row;
        EXPECT_EQ(Field(1), QString::fromUtf8(c.message)) << c.row;
    }
    // The toolbar button reaches the same command.
    clipboard->setText(QStringLiteral("before"));
    SelectRow(2);
    // The button must be enabled for this selection, or trigger() would do nothing.
    ASSERT_TRUE(Button(cmd::CopyHost)->isEnabled());
    Button(cmd::CopyHost)->trigger();
    EXPECT_EQ(clipboard->text(), "10.0.0.9");
}

TEST_F(ActionsTest, RowButtonsOfThisBuildFollowTheSelectionOthersStayGreyed) {
    Build();
    SelectRow(2);
    // With a remote row selected, each of these five commands is enabled.
    for (int command :
         {cmd::CopyHost, cmd::CloseConnection, cmd::Resolve, cmd::Ping, cmd::WebQuery}) {
        EXPECT_TRUE(Button(command)->isEnabled()) << command;
    }
    List()->selectionModel()->clearSelection();
    // Clearing the selection disables every row command, including those outside the five checked
    // above.
    for (int command : kRowCommands) EXPECT_FALSE(Button(command)->isEnabled()) << command;
}

TEST_F(ActionsTest, ContextMenuOffersTheRemoteCommandsForARemoteRowOnly) {
    Build();
    const ConnectionRecord* remote = window->Monitor().GetRowRecord(2);
    const ConnectionRecord* listening = window->Monitor().GetRowRecord(1);
    ASSERT_NE(remote, nullptr);
    ASSERT_NE(listening, nullptr);
    // Collects the commands of the enabled menu actions; actions whose data is 0 carry no command
    // and are skipped.
    const auto enabled = [](const ConnectionRecord* record) {
        std::set<int> commands;
        const std::unique_ptr<QMenu> menu = BuildRowContextMenu(record, {});
        for (QAction* action : menu->actions()) {
            if (action->isEnabled() && action->data().toInt() != 0) {
                commands.insert(action->data().toInt());
            }
        }
        return commands;
    };
    EXPECT_EQ(enabled(remote),
              (std::set<int>{cmd::CloseConnection, cmd::FiltersOff, cmd::CopyHost, cmd::WatchHost,
                             cmd::Resolve, cmd::Ping, cmd::WebQuery}));
    // Only FiltersOff is offered for a listener, and for no row at all.
    EXPECT_EQ(enabled(listening), std::set<int>{cmd::FiltersOff});
    EXPECT_EQ(enabled(nullptr), std::set<int>{cmd::FiltersOff});
}

TEST_F(ActionsTest, CloseAndWatchFromTheWindowActOnTheSelectedRow) {
    Build();
    SelectRow(2);
    // The toolbar button closes the connection in the selected row; WaitForReads lets the list
    // refresh before it is checked.
    Button(cmd::CloseConnection)->trigger();
    WaitForReads();
    EXPECT_EQ(Field(1), "Успешное завершение подключения         ");
    EXPECT_EQ(Model()->rowCount(), 4);
    // The fake records one change to TCP entries, aimed at the remote address of the row that was
    // selected.
    ASSERT_EQ(platform.setTcpEntries.size(), 1u);
    EXPECT_EQ(platform.setTcpEntries[0].remoteAddr, Addr("10.0.0.9"));

    SelectRow(2);  // now localhost:http
    window->OnCommand(cmd::WatchHost);
    WaitForReads();
    // Watching stores the row's remote address as the host filter, which leaves one row.
    EXPECT_EQ(settings.hostFilterAddress, Addr("127.0.0.1"));
    EXPECT_EQ(Model()->rowCount(), 1);
    window->OnCommand(cmd::FiltersOff);
    WaitForReads();
    // Turning filters off brings back 4 rows, not 5, because the closed connection stays gone.
    EXPECT_EQ(Model()->rowCount(), 4);
}

TEST_F(ActionsTest, ViewModeKeysSetTheModeTheCheckMarkAndField3) {
    // UDP is hidden before the window is built, so the All view counts 4 rows.
    settings.showUdp = 0;
    Build();
    const struct {
        int command;
        Qt::Key key;
        const char* field3;
        int rows;
    } cases[] = {
        {cmd::ViewEstablished, Qt::Key_3, "Установлено", 2},
        {cmd::ViewListening, Qt::Key_2, "Листание.", 1},
        {cmd::ViewTransient, Qt::Key_4, "Ждать..", 1},
        {cmd::ViewAll, Qt::Key_1, "Все.......", 4},
    };
    for (const auto& c : cases) {
        // Each view-mode key is a separate action, named "key <command>".
        QAction* key = window->findChild<QAction*>(QStringLiteral("key %1").arg(c.command));
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->shortcut(), QKeySequence(Qt::ALT | c.key));
        key->trigger();
        WaitForReads();
        EXPECT_EQ(Field(3), QString::fromUtf8(c.field3));
        // Triggering the key must also check the matching menu entry and leave it enabled.
        EXPECT_TRUE(MenuAction(c.command)->isChecked());
        EXPECT_TRUE(MenuAction(c.command)->isEnabled());
        EXPECT_EQ(Model()->rowCount(), c.rows) << c.field3;
    }
}

TEST_F(ActionsTest, StatusBarAndToolbarAreReadableByAssistiveTechnology) {
    Build();
    // Field 1 is given a text here, so every field has a name to read.
    window->SetStatus(1, StatusIconInfo, "Ready");
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(Status());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::StatusBar);
    ASSERT_EQ(bar->childCount(), 3);
    for (int field = 1; field <= 3; ++field) {
        // Accessible child i is status field i + 1, and it reports the bar as its parent.
        QAccessibleInterface* part = bar->child(field - 1);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->text(QAccessible::Name), Field(field)) << field;
        EXPECT_FALSE(part->text(QAccessible::Name).isEmpty()) << field;
        EXPECT_EQ(part->parent(), bar);
        EXPECT_EQ(bar->indexOfChild(part), field - 1);
    }
    // A later change to field 3 must reach the accessible name.
    window->SetStatus(3, 0, "Установлено");
    EXPECT_EQ(bar->child(2)->text(QAccessible::Name), "Установлено");

    const auto buttons = Toolbar()->findChildren<QToolButton*>();
    int named = 0;
    for (QToolButton* button : buttons) {
        // Buttons without a command action, whose data is 0, are skipped.
        if (!button->defaultAction() || button->defaultAction()->data().toInt() == 0) continue;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(iface, nullptr);
        // Each command button is announced by its tooltip, which must not be empty.
        EXPECT_EQ(iface->text(QAccessible::Name), button->defaultAction()->toolTip());
        EXPECT_FALSE(iface->text(QAccessible::Name).isEmpty());
        ++named;
    }
    // Exactly nine toolbar buttons carry commands.
    EXPECT_EQ(named, 9);
}

}  // namespace
}  // namespace tarvex::test

// Menus, accelerators and menu help: texts as the user sees them, greyed commands, checks.

#include <QKeySequence>
#include <QSystemTrayIcon>

#include "WindowFixture.h"
#include "core/Commands.h"
#include "gui/main/CommandActions.h"

namespace tarvex::test {
namespace {

using MenusTest = WindowFixture;

// Item texts of a menu as the user sees them (hidden items left out), submenus as "title>"
// followed by their items.
QStringList Texts(const QMenu& menu) {
    QStringList texts;
    for (QAction* action : menu.actions()) {
        // Hidden actions are skipped, so the list holds only what the user can see.
        if (!action->isVisible()) continue;
        if (action->isSeparator()) {
            texts << "-";
        } else if (action->menu()) {
            // A submenu's visible items follow its "title>" entry directly, with no end marker, so
            // a flattened list cannot show where a submenu stops.
            texts << action->text() + ">";
            texts += Texts(*action->menu());
        } else {
            texts << action->text();
        }
    }
    return texts;
}

// One top-level menu: its title and the flattened item texts that Texts returns for it.
struct MenuCase {
    const char* title;
    QStringList items;
};

TEST_F(MenusTest, MenuBarHasTheExactTexts) {
    Build();
    // The order follows the menu bar from left to right. Texts are compared exactly, so tab
    // characters, doubled or trailing spaces and "&" mnemonic markers all count, as in "Обновить
    // \t F5".
    const MenuCase expected[] = {
        // Another host's list and the way back, above "Выход".
        {"Файл",
         {"Сохранить Снимок...\tCtrl+S", "Подключиться к хосту...", "Подключиться снова",
          "Этот компьютер", "-", "Выход"}},
        {"Вид",
         {"Пауза\tF6", "Дальше\tF7", "-", "Все Соединения\tAlt+1", "Только Слушать\tAlt+2",
          "Только Установленые\tAlt+3", "Только Переходные\tAlt+4", "-", "Windows>", "Инструменты",
          "-", "Вести историю", "История...", "-", "Обновить \t F5",
          // The one item the extended view adds while it is off: its own switch.
          "-", "Расширенный вид"}},
        {"Статистика",
         {"&IP Статистика...", "&TCP Статистика...", "&UDP Статистика...",
          "Посланные ICMP Статистика...", "Полученые ICMP Статистика...", "-",
          "Интерфейс Статистика..."}},
        {"Базы данных", {"Кэш...", "Сервис...", "Код Страны..."}},
        {"Инструменты", {"Фильтры...\tCtrl+F", "Опции..."}},
        {"Справка", {"Справка  Tarvex\tF1", "-", "О-Программе..."}},
    };
    const QList<QAction*> menus = window->menuBar()->actions();
    // Asserting the count first keeps expected[i] in bounds inside the loop.
    ASSERT_EQ(menus.size(), static_cast<qsizetype>(std::size(expected)));
    for (qsizetype i = 0; i < menus.size(); ++i) {
        EXPECT_EQ(menus[i]->text(), QString::fromUtf8(expected[i].title));
        ASSERT_NE(menus[i]->menu(), nullptr);
        EXPECT_EQ(Texts(*menus[i]->menu()), expected[i].items) << expected[i].title;
    }
}

// Every command is built now: only its state greys an item (resume before a pause).
TEST_F(MenusTest, EveryCommandOfTheMenusAndToolbarIsBuilt) {
    Build();
    std::vector<QAction*> actions;
    for (QAction* top : window->menuBar()->actions()) {
        // findChildren searches recursively, so actions inside submenus are collected as well.
        for (QAction* action : top->menu()->findChildren<QAction*>()) actions.push_back(action);
    }
    for (QAction* action : Toolbar()->findChildren<QAction*>()) actions.push_back(action);
    for (QAction* action : actions) {
        const int command = action->data().toInt();
        // Separators and submenu titles carry no command number in their data, so toInt gives 0
        // and they are skipped.
        if (command == 0) continue;
        EXPECT_TRUE(IsCommandBuilt(command)) << command << " " << action->text().toStdString();
    }
    // Nothing is paused after Build, so Pause is enabled and Resume is greyed. The only greyed
    // item here comes from state, not from a command that was never built.
    EXPECT_TRUE(MenuAction(cmd::Pause)->isEnabled());
    EXPECT_FALSE(MenuAction(cmd::Resume)->isEnabled());
    EXPECT_TRUE(MenuAction(cmd::Refresh)->isEnabled());
    EXPECT_TRUE(MenuAction(cmd::Exit)->isEnabled());
}

TEST_F(MenusTest, OneCommandGreysItsMenuItemAndToolbarButtonAlike) {
    Build();
    // Toolbar buttons are found by an object name that is their command number in decimal.
    auto* button = Toolbar()->findChild<QAction*>(QString::number(cmd::Refresh));
    ASSERT_NE(button, nullptr);
    // A single call on the window must reach both the menu item and the toolbar button, in both
    // directions.
    window->SetCommandEnabled(cmd::Refresh, false);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(MenuAction(cmd::Refresh)->isEnabled());
    window->SetCommandEnabled(cmd::Refresh, true);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(MenuAction(cmd::Refresh)->isEnabled());
}

TEST_F(MenusTest, CheckMarksFollowTheSettings) {
    // The settings are changed before Build because the check marks are read when the menus are
    // built. With viewAll 0 and viewEstablished 1, only "Только Установленые" is checked among the
    // view filters.
    settings.viewAll = 0;
    settings.viewEstablished = 1;
    Build();
    const std::pair<int, bool> expected[] = {{cmd::Toolbar, true},
                                             {cmd::ViewAll, false},
                                             {cmd::ViewListening, false},
                                             {cmd::ViewEstablished, true},
                                             {cmd::ViewTransient, false}};
    for (const auto& [command, checked] : expected) {
        EXPECT_EQ(MenuAction(command)->isChecked(), checked) << command;
    }
}

TEST_F(MenusTest, PauseAndResumeSwapTheirGreyState) {
    Build();
    window->OnCommand(cmd::Pause);
    EXPECT_EQ(Field(1), "АвтоМодификация ОТКЛ   ");
    EXPECT_FALSE(MenuAction(cmd::Pause)->isEnabled());
    EXPECT_TRUE(MenuAction(cmd::Resume)->isEnabled());
    window->OnCommand(cmd::Resume);
    EXPECT_EQ(Field(1), "АвтоМодификация ВКЛ...");
    EXPECT_TRUE(MenuAction(cmd::Pause)->isEnabled());
    EXPECT_FALSE(MenuAction(cmd::Resume)->isEnabled());
}

TEST_F(MenusTest, HighlightedItemShowsItsHelpOrNothing) {
    Build();
    // Seeding "before" with the Info icon lets the test tell whether the hover replaced the
    // message.
    window->SetStatus(1, StatusIconInfo, "before");
    // hover() emits the action's hovered signal. The help text replaces status field 1, and the
    // icon switches to Hint.
    MenuAction(cmd::Pause)->hover();
    EXPECT_EQ(Field(1), "Временно остановить обновление списка подключений       ");
    EXPECT_EQ(Status()->MessageIcon(), StatusIconHint);

    window->SetStatus(1, StatusIconInfo, "before");
    auto* tray = window->findChild<QSystemTrayIcon*>();
    ASSERT_NE(tray, nullptr);
    ASSERT_NE(tray->contextMenu(), nullptr);
    // The tray's show-window item has no help. Hovering it, and then the first menu-bar title,
    // must both leave "before" and the Info icon as they were.
    QAction* show = Find(*tray->contextMenu(), cmd::ShowWindow);
    ASSERT_NE(show, nullptr);
    show->hover();
    window->menuBar()->actions().first()->hover();
    EXPECT_EQ(Field(1), "before");
    EXPECT_EQ(Status()->MessageIcon(), StatusIconInfo);
}

TEST_F(MenusTest, TrayMenuHasItsItems) {
    Build();
    auto* tray = window->findChild<QSystemTrayIcon*>();
    ASSERT_NE(tray, nullptr);
    // In the tray menu, Exit shows "\tAlt+F4". The menu bar's Exit item shows no shortcut.
    EXPECT_EQ(Texts(*tray->contextMenu()), (QStringList{"Показать окно...", "-", "Конфигурация...",
                                                        "О-Программе...", "Выход\tAlt+F4"}));
}

TEST_F(MenusTest, AcceleratorsReachTheirCommandsAndCtrlDDoesNothing) {
    Build();
    // Accelerators are separate actions on the window, named "key " followed by the command
    // number.
    QAction* pause = window->findChild<QAction*>(QStringLiteral("key %1").arg(cmd::Pause));
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(pause->shortcut(), QKeySequence(Qt::Key_F6));
    pause->trigger();
    EXPECT_EQ(Field(1), "АвтоМодификация ОТКЛ   ");

    // Ctrl+D is bound to NoAction. Triggering it must leave the message, every byte of the
    // settings, the settings-write count and the paused state unchanged.
    QAction* ctrlD = window->findChild<QAction*>(QStringLiteral("key %1").arg(cmd::NoAction));
    ASSERT_NE(ctrlD, nullptr);
    EXPECT_EQ(ctrlD->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
    const SettingsRecord before = settings;
    const QString message = Field(1);
    ctrlD->trigger();
    EXPECT_EQ(Field(1), message);
    // This compares the whole record byte for byte against the copy taken before the trigger.
    EXPECT_EQ(std::memcmp(&before, &settings, sizeof settings), 0);
    EXPECT_EQ(platform.settingsWrites, 0);
    EXPECT_TRUE(window->Monitor().Paused());
}

}  // namespace
}  // namespace tarvex::test

namespace tarvex::test {
namespace {

// This test uses no window: CommandActions is exercised on its own, with plain QActions.
TEST(CommandActionsTest, LateActionsTakeTheStateAsItStands) {
    ASSERT_TRUE(IsCommandBuilt(cmd::Refresh));
    CommandActions commands;
    QAction early;
    commands.Add(cmd::Refresh, &early);
    EXPECT_TRUE(early.isEnabled());
    commands.SetEnabled(cmd::Refresh, false);
    commands.SetChecked(cmd::Refresh, true);
    EXPECT_FALSE(early.isEnabled());

    // An action made later (a re-created toolbar) takes the state as it stands.
    QAction late;
    // Add gives a newly registered action the command's current state. Here that is greyed and
    // checked, set while only the early action existed.
    commands.Add(cmd::Refresh, &late);
    EXPECT_FALSE(late.isEnabled());
    EXPECT_TRUE(late.isChecked());
    // SetEnabled reaches every action registered for the command, early and late alike.
    commands.SetEnabled(cmd::Refresh, true);
    EXPECT_TRUE(early.isEnabled());
    EXPECT_TRUE(late.isEnabled());
}

}  // namespace
}  // namespace tarvex::test

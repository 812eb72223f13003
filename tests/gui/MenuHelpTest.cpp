// Menu help as a user gets it: a real pop-up, the pointer moved onto an item.

#include <QSystemTrayIcon>

#include "WindowFixture.h"
#include "core/Commands.h"

namespace tarvex::test {
namespace {

class MenuHelpTest : public WindowFixture {
  protected:
    // Opens a menu of the menu bar with a click on its title.
    QMenu* OpenMenuBarMenu(const char* title) {
        QMenuBar* bar = window->menuBar();
        for (QAction* top : bar->actions()) {
            if (top->text() != QString::fromUtf8(title)) continue;
            Pointer(QTest::MouseClick, bar, Qt::LeftButton, bar->actionGeometry(top).center());
            return top->menu();
        }
        return nullptr;
    }

    QMenu* OpenTrayMenu() {
        QMenu* menu = window->findChild<QSystemTrayIcon*>()->contextMenu();
        menu->popup(window->geometry().center());
        return menu;
    }

    // The pointer travels along the item, as a hand moves it there.
    static void MovePointerOnto(QMenu& menu, const QAction& action) {
        const QRect item = menu.actionGeometry(const_cast<QAction*>(&action));
        for (int x = item.left() + 2; x < item.right(); x += item.width() / 10) {
            Pointer(QTest::MouseMove, &menu, Qt::NoButton, QPoint(x, item.center().y()));
        }
    }

    // The colour drawn behind the start of the item's text.
    static QColor DrawnBehind(QMenu& menu, const QAction& action) {
        const QRect item = menu.actionGeometry(const_cast<QAction*>(&action));
        return menu.grab().toImage().pixelColor(item.left() + 2, item.center().y());
    }

    // Down, item by item, until `action` is highlighted or the menu has been gone through.
    static void PressDownUntil(QMenu& menu, const QAction& action) {
        for (qsizetype i = 0; i < menu.actions().size() && menu.activeAction() != &action; ++i) {
            QTest::keyClick(&menu, Qt::Key_Down);
        }
    }
};

TEST_F(MenuHelpTest, HighlightingAnItemShowsItsHelpGreyedOrNot) {
    BuildShown();
    enum Menu { View, Statistics, Tray };
    const struct {
        const char* what;
        Menu menu;
        int command;
        bool greyed;
        const char* help;  // nullptr: the status bar keeps what it had
        bool byKey;        // reached with the arrow key instead of the pointer
    } cases[] = {
        {"resume, greyed at start", View, cmd::Resume, true, "Возврат в состояние до паузы    ",
         false},
        {"pause", View, cmd::Pause, false,
         "Временно остановить обновление списка подключений       ", false},
        {"IP statistics", Statistics, cmd::IpStats, false,
         "Показать статистику Internet протокола        ", false},
        {"options", Tray, cmd::Options, false, "Окно параметров настройки..", false},
        {"show the window: no help", Tray, cmd::ShowWindow, false, nullptr, false},
        {"resume by key", View, cmd::Resume, true, "Возврат в состояние до паузы    ", true},
    };
    for (const auto& c : cases) {
        window->SetStatus(1, StatusIconInfo, "before");
        QMenu* menu = c.menu == View         ? OpenMenuBarMenu("Вид")
                      : c.menu == Statistics ? OpenMenuBarMenu("Статистика")
                                             : OpenTrayMenu();
        ASSERT_NE(menu, nullptr) << c.what;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu)) << c.what;
        QAction* action = Find(*menu, c.command);
        ASSERT_NE(action, nullptr) << c.what;
        EXPECT_EQ(action->isEnabled(), !c.greyed) << c.what;

        if (c.byKey) {
            PressDownUntil(*menu, *action);
        } else {
            MovePointerOnto(*menu, *action);
        }
        EXPECT_EQ(menu->activeAction(), action) << c.what << ": the item is highlighted";
        EXPECT_EQ(DrawnBehind(*menu, *action),
                  menu->palette().color(QPalette::Active, QPalette::Highlight))
            << c.what << ": the highlight is drawn";
        EXPECT_EQ(Field(1), c.help ? QString::fromUtf8(c.help) : "before") << c.what;
        EXPECT_EQ(Status()->MessageIcon(), c.help ? StatusIconHint : StatusIconInfo) << c.what;

        // The help stays after the menu closes.
        QTest::keyClick(menu, Qt::Key_Escape);
        QTest::keyClick(window->menuBar(), Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); })) << c.what;
        EXPECT_EQ(Field(1), c.help ? QString::fromUtf8(c.help) : "before") << c.what;
    }
}

TEST_F(MenuHelpTest, GreyedItemCannotBeChosen) {
    BuildShown();
    QMenu* menu = OpenMenuBarMenu("Вид");
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QAction* resume = Find(*menu, cmd::Resume);
    MovePointerOnto(*menu, *resume);
    const QRect item = menu->actionGeometry(resume);
    Pointer(QTest::MouseClick, menu, Qt::LeftButton, item.center());
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_NE(Field(1), "АвтоМодификация ВКЛ...");
    if (menu->isVisible()) QTest::keyClick(menu, Qt::Key_Escape);
}

}  // namespace
}  // namespace tarvex::test

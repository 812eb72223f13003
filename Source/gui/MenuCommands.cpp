// The main window's menus, accelerators, menu help and the toolbar toggle.

#include <QAction>
#include <QKeySequence>
#include <QMenuBar>
#include <QToolBar>

#include "core/Commands.h"
#include "gui/CommandActions.h"
#include "gui/MainWindow.h"
#include "gui/MenuBuilder.h"

namespace tarvex {

MenuHooks MainWindow::Hooks() {
    return {[this](int command) { OnCommand(command); },
            [this](int command) { ShowMenuHelp(command); }};
}

void MainWindow::CreateMenus() { FillMenuBar(*menuBar(), MainMenu(), Hooks(), *commands_); }

// The keys work whether or not a menu item of the command exists or is greyed; the command
// itself decides.
void MainWindow::CreateAccelerators() {
    for (const Accelerator& accelerator : Accelerators()) {
        auto* action = new QAction(this);
        const int command = accelerator.command;
        action->setObjectName(QStringLiteral("key %1").arg(command));
        action->setData(command);
        action->setShortcut(QKeySequence(ToQString(accelerator.key)));
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
        addAction(action);
    }
}

void MainWindow::ShowMenuHelp(int command) {
    if (const char* text = MenuHelpText(command)) SetStatus(1, StatusIconHint, text);
}

// The toolbar is destroyed and made anew, never merely hidden.
void MainWindow::ToggleToolbar() {
    settings_.toolbarShown = settings_.toolbarShown == 0 ? 1 : 0;
    if (toolbar_) {
        toolbar_.reset();
    } else {
        Init_Toolbar();
    }
    SetCommandChecked(cmd::Toolbar, settings_.toolbarShown == 1);
    LayoutMainWindow();
}

}  // namespace tarvex

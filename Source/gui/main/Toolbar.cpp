/*
 * Builds the toolbar from ToolbarEntries in order: separators, icon-only buttons, and split
 * buttons whose arrow opens a menu from ToolbarDropDownMenu. Each non-separator entry gets one
 * QAction carrying its command number, and that action is registered with CommandActions so
 * enabling and holding a command reach the button. A click passes the command to hooks.trigger.
 * After all entries are added, the row commands are disabled.
 */
#include "gui/main/Toolbar.h"

#include <QAction>
#include <QToolButton>

#include "core/Commands.h"
#include "core/Controls.h"
#include "core/Layout.h"
#include "gui/main/CommandActions.h"
#include "gui/main/MenuBuilder.h"
#include "gui/main/SmallImages.h"
#include "gui/util/QtText.h"

namespace tarvex {

namespace {

constexpr int kImageSize = 16;

QAction* MakeButtonAction(QToolBar& toolbar, const ToolbarEntry& entry, const MenuHooks& hooks) {
    auto* action = new QAction(SmallImage(entry.image), QString(), &toolbar);
    const int command = entry.command;
    // The command is kept both as the action's data and as the text of its object name, which the
    // split button copies.
    action->setData(command);
    action->setObjectName(QString::number(command));
    action->setToolTip(ToQString(ToolTipText(command)));
    // The hooks are captured by value because the lambda outlives the caller's struct. Using the
    // action as context ends the connection with the action, and a missing trigger makes the click
    // do nothing.
    QObject::connect(action, &QAction::triggered, action, [hooks, command] {
        if (hooks.trigger) hooks.trigger(command);
    });
    return action;
}

// The button part sends the command; the arrow opens the menu below the button.
void AddDropDown(QToolBar& toolbar, QAction* action, const ToolbarEntry& entry,
                 const MenuHooks& hooks, CommandActions& commands) {
    auto* button = new QToolButton(&toolbar);
    button->setObjectName(action->objectName());
    button->setDefaultAction(action);
    // The tool tip is used as the accessible name, as it is for the plain buttons.
    button->setAccessibleName(action->toolTip());
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    auto* menu = new QMenu(button);
    // The menu's items are built by FillMenu with the same hooks and CommandActions as the
    // toolbar.
    FillMenu(*menu, ToolbarDropDownMenu(entry.menu), hooks, &commands);
    button->setMenu(menu);
    // A split button is added as a widget because a plain action gets no menu arrow, but its
    // action is still registered below.
    toolbar.addWidget(button);
}

}  // namespace

QToolBar* CreateToolbar(QWidget* parent, CommandActions& commands, const MenuHooks& hooks) {
    auto* toolbar = new QToolBar(parent);
    toolbar->setObjectName(ControlName(ctl::Toolbar));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setIconSize(QSize(kImageSize, kImageSize));
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolbar->setFixedHeight(kToolbarHeight);
    for (const ToolbarEntry& entry : ToolbarEntries()) {
        if (entry.style == ToolbarEntry::Style::Separator) {
            toolbar->addSeparator();
            continue;
        }
        QAction* action = MakeButtonAction(*toolbar, entry, hooks);
        if (entry.style == ToolbarEntry::Style::DropDown) {
            AddDropDown(*toolbar, action, entry, hooks, commands);
        } else {
            toolbar->addAction(action);
            // A screen reader names an icon-only button by its tool tip.
            toolbar->widgetForAction(action)->setAccessibleName(action->toolTip());
        }
        // Both plain and split buttons are registered under their command so later enable or hold
        // calls reach them.
        commands.Add(entry.command, action);
    }
    // A new toolbar knows nothing of the selection.
    for (int command : kRowCommands) commands.SetEnabled(command, false);
    return toolbar;
}

}  // namespace tarvex

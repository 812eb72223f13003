#pragma once
// The toolbar (control 762): thirteen flat entries, two of them with drop-down menus.

#include <QToolBar>

namespace tarvex {

class CommandActions;
struct MenuHooks;

// Builds the toolbar with its buttons registered in `commands`; the five row buttons start
// disabled. The caller places it.
QToolBar* CreateToolbar(QWidget* parent, CommandActions& commands, const MenuHooks& hooks);

}  // namespace tarvex

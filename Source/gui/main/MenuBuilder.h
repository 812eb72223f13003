#pragma once
// Qt menus from the menu tables: each item's action carries its command number.

#include <QMenu>
#include <QMenuBar>
#include <functional>
#include <memory>
#include <vector>

#include "core/Commands.h"
#include "core/ConnectionRows.h"

namespace tarvex {

class CommandActions;

struct MenuHooks {
    std::function<void(int)> trigger;  // the item was chosen
    std::function<void(int)> hover;    // the item is highlighted (0 for a submenu title)
};

// Adds the items of `item.submenu` to `menu`. With `commands`, every command action is
// registered there and follows its enabled and checked state.
void FillMenu(QMenu& menu, const MenuItem& item, const MenuHooks& hooks, CommandActions* commands);

// The menu bar: one menu per entry of `menus`.
void FillMenuBar(QMenuBar& bar, const std::vector<MenuItem>& menus, const MenuHooks& hooks,
                 CommandActions& commands);

// The pop-up of a menu resource (its one submenu), built afresh.
std::unique_ptr<QMenu> BuildPopupMenu(const MenuItem& item, const MenuHooks& hooks,
                                      CommandActions* commands);

// Row context menu for the clicked row's record (nullptr: none): an item can be chosen only
// when it is offered for that record.
std::unique_ptr<QMenu> BuildRowContextMenu(const ConnectionRecord* record, const MenuHooks& hooks);
// The same menu for an IPv6 row: what works on it enabled.
std::unique_ptr<QMenu> BuildIpv6RowContextMenu(const ConnectionRow& row, const MenuHooks& hooks);

// The action of `command` in `menu` or its submenus, nullptr when there is none.
QAction* FindCommandAction(const QMenu& menu, int command);

}  // namespace tarvex

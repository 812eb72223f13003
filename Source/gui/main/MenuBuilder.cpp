/*
 * Builds Qt menus from MenuItem trees. FillMenuBar adds one top-level menu per entry, and FillMenu
 * walks each tree, adding separators, nested submenus and command items, with one shared proxy
 * style on every menu. Every command item stores its number in its data and object name and passes
 * trigger and hover to the MenuHooks. Row context menus are built afresh without registering their
 * actions, and each item is then enabled per row. FindCommandAction searches the finished menus
 * recursively by number.
 */
#include "gui/main/MenuBuilder.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include "core/ListNotifications.h"
#include "gui/main/CommandActions.h"
#include "gui/util/QtText.h"

namespace tarvex {

namespace {

// Greyed items are highlighted like the others (mouse and keys stop on them, the bar shows
// under their grey text), so a greyed item's help reaches the status bar too. Some styles
// skip them otherwise.
class MenuStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        // Answering 1 lets a greyed item take the highlight, so its hover help still reaches the
        // status bar.
        if (hint == QStyle::SH_Menu_AllowActiveAndDisabled) return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        // A greyed item under the mouse is filled with the active highlight brush before the base
        // style paints it, so its grey text shows on the highlight bar.
        const bool greyedHighlighted =
            (option->state & State_Selected) && !(option->state & State_Enabled);
        if (element == CE_MenuItem && greyedHighlighted) {
            painter->fillRect(option->rect,
                              option->palette.brush(QPalette::Active, QPalette::Highlight));
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

// One style for every menu, over the application's own; it goes with the application.
QStyle* SharedMenuStyle() {
    // QPointer clears itself if qApp deletes the style, so a later call builds a new one instead
    // of returning a dangling pointer.
    static QPointer<QStyle> style;
    if (!style) {
        // The base is a fresh instance of the application's current style, found by name and owned
        // by the proxy.
        style = new MenuStyle(QStyleFactory::create(QApplication::style()->name()));
        style->setParent(qApp);
    }
    return style;
}

QAction* AddCommandItem(QMenu& menu, const MenuItem& item, const MenuHooks& hooks,
                        CommandActions* commands) {
    QAction* action = menu.addAction(ToQString(item.text));
    const int command = item.command;
    action->setData(command);
    action->setObjectName(QString::number(command));
    // The hooks are copied into the lambda, so a temporary MenuHooks may go away after building;
    // the connection is tied to the action's lifetime.
    QObject::connect(action, &QAction::triggered, action, [hooks, command] {
        if (hooks.trigger) hooks.trigger(command);
    });
    QObject::connect(action, &QAction::hovered, action, [hooks, command] {
        if (hooks.hover) hooks.hover(command);
    });
    // Without a CommandActions, the action's enabled and checked state is set only by whoever
    // holds the menu.
    if (commands) commands->Add(command, action);
    return action;
}

void AddSubmenu(QMenu& menu, const MenuItem& item, const MenuHooks& hooks,
                CommandActions* commands) {
    QMenu* submenu = menu.addMenu(ToQString(item.text));
    // A submenu title reports 0 rather than a command number.
    QObject::connect(submenu->menuAction(), &QAction::hovered, submenu, [hooks] {
        if (hooks.hover) hooks.hover(0);
    });
    FillMenu(*submenu, item, hooks, commands);
}

}  // namespace

void FillMenu(QMenu& menu, const MenuItem& item, const MenuHooks& hooks, CommandActions* commands) {
    menu.setStyle(SharedMenuStyle());
    for (const MenuItem& child : item.submenu) {
        // A separator flag wins over everything else. An item with children becomes a submenu, and
        // any other item becomes a command.
        if (child.separator) {
            menu.addSeparator();
        } else if (!child.submenu.empty()) {
            AddSubmenu(menu, child, hooks, commands);
        } else {
            AddCommandItem(menu, child, hooks, commands);
        }
    }
}

void FillMenuBar(QMenuBar& bar, const std::vector<MenuItem>& menus, const MenuHooks& hooks,
                 CommandActions& commands) {
    for (const MenuItem& top : menus) {
        QMenu* menu = bar.addMenu(ToQString(top.text));
        QObject::connect(menu->menuAction(), &QAction::hovered, menu, [hooks] {
            if (hooks.hover) hooks.hover(0);
        });
        FillMenu(*menu, top, hooks, &commands);
    }
}

std::unique_ptr<QMenu> BuildPopupMenu(const MenuItem& item, const MenuHooks& hooks,
                                      CommandActions* commands) {
    auto menu = std::make_unique<QMenu>(ToQString(item.text));
    FillMenu(*menu, item, hooks, commands);
    return menu;
}

namespace {

template <typename Offered>
std::unique_ptr<QMenu> RowMenu(const MenuHooks& hooks, Offered offered) {
    // Actions are not registered, so enabling them here does not affect the main menu's items of
    // the same command.
    auto menu = BuildPopupMenu(RowContextMenu(), hooks, nullptr);
    for (QAction* action : menu->actions()) {
        const int command = CommandOf(*action);
        // Entries whose command reads 0 are skipped and keep their default state.
        if (command == 0) continue;
        // An item must be offered for this row and also built; failing either check greys it.
        action->setEnabled(offered(command) && IsCommandBuilt(command));
    }
    return menu;
}

}  // namespace

std::unique_ptr<QMenu> BuildRowContextMenu(const ConnectionRecord* record, const MenuHooks& hooks) {
    return RowMenu(hooks, [record](int command) { return ContextCommandOffered(command, record); });
}

std::unique_ptr<QMenu> BuildIpv6RowContextMenu(const ConnectionRow& row, const MenuHooks& hooks) {
    return RowMenu(hooks, [&row](int command) { return Ipv6ContextCommandOffered(command, row); });
}

QAction* FindCommandAction(const QMenu& menu, int command) {
    for (QAction* action : menu.actions()) {
        // Submenus are searched depth-first in menu order, and the first match wins.
        if (action->menu()) {
            if (QAction* found = FindCommandAction(*action->menu(), command)) return found;
        } else if (!action->isSeparator() && CommandOf(*action) == command) {
            return action;
        }
    }
    return nullptr;
}

}  // namespace tarvex

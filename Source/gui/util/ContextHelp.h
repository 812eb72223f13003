#pragma once
// Pop-up help: the numbered topics of the help resources, shown at the pointer.

#include <QPoint>
#include <QString>

class QWidget;

namespace tarvex {

// The resource of a help page, relative to the help folder ("index.html", "popup/7.html").
QString HelpResourcePath(const QString& page);
// A help page's HTML; empty when there is none.
QString HelpPageHtml(const QString& page);
// The HTML of pop-up topic `contextNumber`; empty when it has none.
QString HelpTopicHtml(int contextNumber);

// `control` shows topic `contextNumber` when asked (the caption's help button, Shift+F1, F1
// while it has the focus).
void AttachContextHelp(QWidget& control, int contextNumber);

// Gives a dialog the ways to ask for its controls' topics: the caption's help button (where
// the window manager draws one), Shift+F1 then a click, and F1 on the focused control.
void EnableContextHelp(QWidget& dialog);

// The pop-up of a statistics label or a host-information label (kind and control as the help
// table has them) at `at`, in screen coordinates; false, and nothing shown, for other pairs.
bool ShowContextHelp(int kind, int control, const QPoint& at, QWidget* over = nullptr);

}  // namespace tarvex

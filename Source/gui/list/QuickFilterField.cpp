/*
 * A line edit for the quick filter with a placeholder and clear button. TakeFocus selects all, so
 * typing replaces the old text, and a bare Escape empties it.
 */
#include "gui/list/QuickFilterField.h"

#include <QKeyEvent>

#include "core/Texts.h"

namespace tarvex {

QuickFilterField::QuickFilterField(QWidget* parent) : QLineEdit(parent) {
    setObjectName(QStringLiteral("quickFilter"));
    setPlaceholderText(QString::fromUtf8(kQuickFilterPlaceholder));
    setClearButtonEnabled(true);
}

void QuickFilterField::TakeFocus() {
    setFocus(Qt::ShortcutFocusReason);
    selectAll();
}

void QuickFilterField::keyPressEvent(QKeyEvent* event) {
    // Escape with any modifier is passed on to QLineEdit unchanged.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        clear();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace tarvex

/*
 * Chooses the reference rectangle and the work area from the primary screen, converts them to core
 * Rects and leaves the arithmetic to CenterDialogRect.
 */
#include "gui/dialogs/DialogPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "core/Layout.h"

namespace tarvex {

namespace {

Rect ToRect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

QRect PrimaryScreenRect(bool workAreaOnly) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen the rectangle is empty.
    if (!screen) return {};
    return workAreaOnly ? screen->availableGeometry() : screen->geometry();
}

}  // namespace

void CenterDialog(QWidget* dialog, QWidget* reference) {
    if (!dialog) return;
    // A minimised main window has no useful place, so the dialog is centred on the whole primary
    // screen.
    const bool desktop = !reference || reference->window()->isMinimized();
    const QRect referenceRect = desktop ? PrimaryScreenRect(false) : reference->frameGeometry();
    QRect workArea = PrimaryScreenRect(true);
    // An empty work area falls back to the full screen geometry.
    if (workArea.isEmpty()) workArea = PrimaryScreenRect(false);
    const Rect placed =
        CenterDialogRect(ToRect(dialog->frameGeometry()), ToRect(referenceRect), ToRect(workArea));
    dialog->move(placed.left, placed.top);
}

}  // namespace tarvex

#include "gui/main/TrayMenuPlacement.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

#include "core/Layout.h"

namespace tarvex {

namespace {

// Moves the menu as it is about to appear: Qt has chosen its place by then, and the window
// is not on the screen yet.
class CursorCornerPlacer : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* menu = qobject_cast<QMenu*>(watched)) Place(*menu);
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    static void Place(QMenu& menu) {
        const QPoint cursor = QCursor::pos();
        const QScreen* screen = QGuiApplication::screenAt(cursor);
        if (!screen) screen = menu.screen();
        if (!screen) return;
        // The whole screen: the cursor sits on the panel, outside the work area.
        const QRect area = screen->geometry();
        const Rect placed = TrayMenuRect(cursor.x(), cursor.y(), menu.width(), menu.height(),
                                         {area.x(), area.y(), area.width(), area.height()});
        menu.move(placed.left, placed.top);
    }
};

}  // namespace

void PlaceTrayMenuAtCursor(QMenu& menu) { menu.installEventFilter(new CursorCornerPlacer(&menu)); }

}  // namespace tarvex

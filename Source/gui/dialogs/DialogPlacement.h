#pragma once
// Every dialog is placed over the main window, inside the screen's work area.

class QWidget;

namespace tarvex {

// Centres `dialog` over `reference` (the desktop when `reference` is null or minimised),
// kept inside the primary screen's work area. Moves only; the size stays.
void CenterDialog(QWidget* dialog, QWidget* reference);

}  // namespace tarvex

#include "gui/dialogs/DialogHost.h"

#include "gui/dialogs/DialogPlacement.h"

namespace tarvex {

DialogHost::DialogHost(QWidget& owner) : owner_(owner) {}

int DialogHost::Present(QDialog& dialog) {
    dialog.setModal(true);
    // Placed at its final size: the layout decides it before the first show.
    dialog.adjustSize();
    CenterDialog(&dialog, &owner_);
    const QPointer<QDialog> previous = current_;
    current_ = &dialog;
    const int result = runner_ ? runner_(dialog) : dialog.exec();
    current_ = previous;
    return result;
}

}  // namespace tarvex

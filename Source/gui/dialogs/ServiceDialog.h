#pragma once
// The service (port) browser (1300).

#include "gui/dialogs/ReferenceBrowser.h"

namespace tarvex {

class ServiceDialog : public ReferenceBrowser {
    Q_OBJECT

  public:
    explicit ServiceDialog(QWidget* parent = nullptr);
};

}  // namespace tarvex

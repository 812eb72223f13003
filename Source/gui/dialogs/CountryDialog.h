#pragma once
// The country code browser (1700).

#include "gui/dialogs/ReferenceBrowser.h"

namespace tarvex {

class CountryDialog : public ReferenceBrowser {
    Q_OBJECT

  public:
    explicit CountryDialog(QWidget* parent = nullptr);
};

}  // namespace tarvex

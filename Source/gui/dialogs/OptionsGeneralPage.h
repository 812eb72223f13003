#pragma once
// Options page "Главные" (103): the main window's behaviour.

#include "gui/dialogs/OptionsPageWidget.h"

namespace tarvex {

class OptionsGeneralPage : public OptionsPageWidget {
    Q_OBJECT

  public:
    OptionsGeneralPage(OptionsSession& session, const OptionsSheetHooks& hooks,
                       SettingsRecord& settings, QWidget* parent = nullptr);
};

}  // namespace tarvex

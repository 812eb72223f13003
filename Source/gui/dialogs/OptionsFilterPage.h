#pragma once
// Options page "Фильтр" (104): which protocols the list shows.

#include "gui/dialogs/OptionsPageWidget.h"

namespace tarvex {

class OptionsFilterPage : public OptionsPageWidget {
    Q_OBJECT

  public:
    OptionsFilterPage(OptionsSession& session, const OptionsSheetHooks& hooks,
                      SettingsRecord& settings, QWidget* parent = nullptr);
};

}  // namespace tarvex

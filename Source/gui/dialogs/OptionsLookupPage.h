/*
 * Declares the options page for background name lookups: the base's switches plus a limit label, a
 * limit field and a second switch, enabled or disabled together after toggles.
 */
#pragma once
// Options page "Поиск " (105): background lookups of host names.

#include "gui/dialogs/OptionsPageWidget.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace tarvex {

class OptionsLookupPage : public OptionsPageWidget {
    Q_OBJECT

  public:
    OptionsLookupPage(OptionsSession& session, const OptionsSheetHooks& hooks,
                      SettingsRecord& settings, QWidget* parent = nullptr);

    void Initialise() override;

  protected:
    void AfterToggle(const OptionSwitch& option) override;

  private:
    void EnableLookupControls();

    QLabel* limitLabel_ = nullptr;           // 1006
    QLineEdit* limit_ = nullptr;             // 1750
    QCheckBox* refreshOnResolve_ = nullptr;  // 1749
};

}  // namespace tarvex

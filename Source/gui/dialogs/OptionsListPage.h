/*
 * Declares the options page that adds a slider, a value label and a hint label to the shared
 * switch handling of its base; toggles reach it through AfterToggle and slider moves through
 * OnSliderMoved.
 */
#pragma once
// Options page "Спис" (102): how the list shows and refreshes its rows.

#include "gui/dialogs/OptionsPageWidget.h"

class QLabel;
class QSlider;

namespace tarvex {

class OptionsListPage : public OptionsPageWidget {
    Q_OBJECT

  public:
    OptionsListPage(OptionsSession& session, const OptionsSheetHooks& hooks,
                    SettingsRecord& settings, QWidget* parent = nullptr);

    void Initialise() override;

  protected:
    void AfterToggle(const OptionSwitch& option) override;

  private:
    void EnableRefreshControls();
    void OnSliderMoved(int position);

    QSlider* slider_ = nullptr;  // 1743
    QLabel* value_ = nullptr;    // 1509
    QLabel* hint_ = nullptr;     // 1513
};

}  // namespace tarvex

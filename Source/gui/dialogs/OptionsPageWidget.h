#pragma once
// What the four pages of the options sheet share: check boxes built from the switch table,
// each editing its flag in the live record at once, and pop-up help on their controls.

#include <QWidget>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/OptionsRules.h"

class QCheckBox;

namespace tarvex {

struct OptionsSheetHooks {
    std::function<void()> rebuild;                 // the list from the record as it stands
    std::function<void()> restartTimer;            // stopped and started with refreshInterval
    std::function<void(bool)> setAlwaysOnTop;      // the main window's stays-on-top state
    std::function<void()> recreateLookups;         // the table of lookups in flight, anew
    std::function<void(const std::string&)> warn;  // the warning box
};

class OptionsPageWidget : public QWidget {
    Q_OBJECT

  public:
    OptionsPageWidget(OptionsPage page, OptionsSession& session, const OptionsSheetHooks& hooks,
                      SettingsRecord& settings, QWidget* parent = nullptr);

    OptionsPage Page() const { return page_; }
    // The first time the page is shown in this sheet: its controls from the record.
    virtual void Initialise();

  protected:
    // A check box of this page's switch `control`, connected to its flag.
    QCheckBox* AddSwitch(int control);
    // After a click has toggled a flag; pages enable or disable what depends on it.
    virtual void AfterToggle(const OptionSwitch&) {}
    // Gives `control` its object name and the pop-up topic of its identifier.
    void Identify(QWidget& control, int id);

    OptionsSession& session_;
    const OptionsSheetHooks& hooks_;
    SettingsRecord& settings_;

  private:
    const OptionsPage page_;
    std::vector<std::pair<const OptionSwitch*, QCheckBox*>> switches_;
};

}  // namespace tarvex

#pragma once
// The options sheet: four pages over the live settings record, OK and Cancel. Every click
// changes the record at once; Cancel puts back the record as it was when the sheet opened;
// closing sets off what the shown pages need (rebuild, timer, stays-on-top).

#include <QDialog>
#include <array>
#include <memory>

#include "core/OptionsRules.h"
#include "gui/dialogs/OptionsPageWidget.h"

class QTabWidget;

namespace tarvex {

class OptionsSheet : public QDialog {
    Q_OBJECT

  public:
    // `lastPage` is the program's: the sheet opens there and leaves there the page shown
    // first last.
    OptionsSheet(SettingsRecord& settings, int& lastPage, OptionsSheetHooks hooks,
                 QWidget* parent = nullptr);

    // OK: closes unless the lookup page refuses its limit (warning, and that page is shown).
    void accept() override;
    // Cancel, Esc and the close box.
    void reject() override;

    QTabWidget* Tabs() const { return tabs_; }
    OptionsPageWidget* PageWidget(OptionsPage page) const;

  private:
    void OnPageShown(int index);
    void Close(int result);

    OptionsSheetHooks hooks_;
    OptionsSession session_;
    QTabWidget* tabs_ = nullptr;
    std::array<OptionsPageWidget*, kOptionsPageCount> pages_{};
    bool closed_ = false;
};

}  // namespace tarvex

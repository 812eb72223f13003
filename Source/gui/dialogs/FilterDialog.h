#pragma once
// The filter dialog (2044): port ranges and the host filter, changed in place in the
// settings record. Each control's object name is its control id.

#include <QDialog>
#include <functional>
#include <string>

#include "core/SettingsRecord.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tarvex {

struct FilterDialogHooks {
    std::function<void(const std::string&)> warn;  // the warning box
    std::function<void()> rebuild;                 // the list from the filters as they stand
};

class FilterDialog : public QDialog {
    Q_OBJECT

  public:
    // `pendingRangeText` is the program's: it outlives the dialog and keeps the last range
    // text typed.
    FilterDialog(SettingsRecord& settings, std::string& pendingRangeText, FilterDialogHooks hooks,
                 QWidget* parent = nullptr);

    // OK, Esc and the close box: the list is rebuilt, then the dialog closes unless the host
    // filter is on without an address.
    void accept() override;
    void reject() override;

  private:
    void BuildControls();
    void FillRanges();
    void ShowPortSection(bool includingRangeField);
    void ShowHostSection();
    void ConnectControls();

    void OnRangeTextChanged(const QString& text);
    void OnHostTextChanged(const QString& text);
    // The host field's address into the record, rebuilding when it changes the filter.
    void ApplyHostText();
    void OnPortFilterClicked();
    void OnHostFilterClicked();
    void OnAdd();
    void OnRemove();
    void Close();

    SettingsRecord& settings_;
    std::string& pendingRangeText_;
    FilterDialogHooks hooks_;

    QCheckBox* portFilter_ = nullptr;  // 1015
    QLabel* rangesHeading_ = nullptr;  // 1023
    QListWidget* ranges_ = nullptr;    // 2000
    QLineEdit* rangeField_ = nullptr;  // 1025
    QPushButton* add_ = nullptr;       // 1020
    QPushButton* remove_ = nullptr;    // 1019
    QCheckBox* hostFilter_ = nullptr;  // 2003
    QLabel* hostHeading_ = nullptr;    // 1024
    QLineEdit* hostField_ = nullptr;   // 1014
    QPushButton* ok_ = nullptr;        // 1
};

}  // namespace tarvex

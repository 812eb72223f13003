/*
 * Edits the port-range and host filters directly in the shared SettingsRecord, and uses its hooks
 * to rebuild the list or show a warning. The constructor builds the controls and fills them from
 * the record, and only then connects signals, so filling fires no handler. A change that affects
 * an active filter calls rebuild at once. Close always writes the host field back and rebuilds,
 * then either stays open with a warning or finishes. Typed range text lives in the program-owned
 * pendingRangeText, which OnAdd reads.
 */
#include "gui/dialogs/FilterDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Controls.h"
#include "core/FilterRules.h"
#include "core/Status.h"
#include "gui/util/MakeControl.h"
#include "gui/util/QtText.h"

namespace tarvex {

FilterDialog::FilterDialog(SettingsRecord& settings, std::string& pendingRangeText,
                           FilterDialogHooks hooks, QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      pendingRangeText_(pendingRangeText),
      hooks_(std::move(hooks)) {
    setObjectName(ControlName(ctl::FilterDialog));
    setWindowTitle(ToQString(filter_text::kTitle));
    BuildControls();
    FillRanges();
    // With no host address set, the field is left empty.
    if (settings_.hostFilterAddress != kNoHostAddress) {
        hostField_->setText(ToQString(AddressText(settings_.hostFilterAddress)));
    }
    // The range text kept from an earlier opening is what "Добавить" adds: the field shows it.
    rangeField_->setText(ToQString(pendingRangeText_));
    // The range field keeps the state it was built with at opening.
    ShowPortSection(false);
    ShowHostSection();
    // Filled before the signals are connected: opening changes nothing in the record.
    ConnectControls();
}

void FilterDialog::BuildControls() {
    portFilter_ =
        MakeControl<QCheckBox>(ctl::FilterPortSwitch, this, ToQString(filter_text::kPortFilter));
    rangesHeading_ =
        MakeControl<QLabel>(ctl::FilterRangesHeading, this, ToQString(filter_text::kRangesHeading));
    ranges_ = MakeControl<QListWidget>(ctl::FilterRanges, this);
    rangeField_ = MakeControl<QLineEdit>(ctl::FilterRangeText, this);
    add_ = MakeControl<QPushButton>(ctl::FilterAdd, this, ToQString(filter_text::kAdd));
    remove_ = MakeControl<QPushButton>(ctl::FilterRemove, this, ToQString(filter_text::kRemove));
    hostFilter_ =
        MakeControl<QCheckBox>(ctl::FilterHostSwitch, this, ToQString(filter_text::kHostFilter));
    hostHeading_ =
        MakeControl<QLabel>(ctl::FilterHostHeading, this, ToQString(filter_text::kHostHeading));
    hostField_ = MakeControl<QLineEdit>(ctl::FilterHostAddress, this);
    ok_ = MakeControl<QPushButton>(ctl::FilterOk, this, ToQString(filter_text::kOk));
    // Enter in a field adds nothing by surprise: only OK is the default button.
    add_->setAutoDefault(false);
    remove_->setAutoDefault(false);
    ok_->setDefault(true);

    auto* ports = new QGridLayout;
    ports->addWidget(portFilter_, 0, 0, 1, 2);
    ports->addWidget(rangesHeading_, 1, 0, 1, 2);
    // The list spans three rows, beside the range field, Add and Remove.
    ports->addWidget(ranges_, 2, 0, 3, 1);
    ports->addWidget(rangeField_, 2, 1);
    ports->addWidget(add_, 3, 1);
    ports->addWidget(remove_, 4, 1, Qt::AlignTop);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(ports);
    layout->addWidget(hostFilter_);
    layout->addWidget(hostHeading_);
    layout->addWidget(hostField_);
    layout->addWidget(ok_, 0, Qt::AlignRight);
}

void FilterDialog::FillRanges() {
    ranges_->clear();
    // The list shows the first UsablePortRangeCount ranges in order, so list row i is range i;
    // OnRemove relies on this.
    const uint32_t count = UsablePortRangeCount(settings_);
    for (uint32_t i = 0; i < count; ++i) {
        ranges_->addItem(ToQString(PortRangeLine(settings_.portRanges[i])));
    }
}

void FilterDialog::ShowPortSection(bool includingRangeField) {
    // The flag counts as on only when it is exactly 1.
    const bool on = settings_.portFilterOn == 1;
    portFilter_->setChecked(on);
    for (QWidget* widget : {static_cast<QWidget*>(rangesHeading_), static_cast<QWidget*>(ranges_),
                            static_cast<QWidget*>(add_), static_cast<QWidget*>(remove_)}) {
        widget->setEnabled(on);
    }
    // At opening the range field keeps the state it was built with; after a click on the switch it
    // follows the switch.
    if (includingRangeField) rangeField_->setEnabled(on);
}

void FilterDialog::ShowHostSection() {
    const bool on = settings_.hostFilterOn == 1;
    hostFilter_->setChecked(on);
    hostHeading_->setEnabled(on);
    hostField_->setEnabled(on);
}

void FilterDialog::ConnectControls() {
    connect(rangeField_, &QLineEdit::textChanged, this, &FilterDialog::OnRangeTextChanged);
    connect(hostField_, &QLineEdit::textChanged, this, &FilterDialog::OnHostTextChanged);
    connect(portFilter_, &QCheckBox::clicked, this, &FilterDialog::OnPortFilterClicked);
    connect(hostFilter_, &QCheckBox::clicked, this, &FilterDialog::OnHostFilterClicked);
    connect(add_, &QPushButton::clicked, this, &FilterDialog::OnAdd);
    connect(remove_, &QPushButton::clicked, this, &FilterDialog::OnRemove);
    connect(ok_, &QPushButton::clicked, this, &FilterDialog::accept);
}

void FilterDialog::OnRangeTextChanged(const QString& text) {
    // Every edit is stored at once, so both Add and the next opening of the dialog see the latest
    // text.
    pendingRangeText_ = PendingRangeText(text.toStdString());
}

void FilterDialog::OnHostTextChanged(const QString& text) {
    // Part of an address would filter out every row: the list keeps the filter it has until
    // the text is a whole address or the dialog closes.
    if (IsWholeAddress(text.toStdString())) ApplyHostText();
}

void FilterDialog::ApplyHostText() {
    const uint32_t address = HostFilterAddressOf(hostField_->text().toStdString());
    // An unchanged address causes no rebuild.
    if (address == settings_.hostFilterAddress) return;
    settings_.hostFilterAddress = address;
    // While the host filter is off, the new address is only stored and takes effect when the
    // filter is switched on.
    if (settings_.hostFilterOn == 1) hooks_.rebuild();
}

void FilterDialog::OnPortFilterClicked() {
    // Switching always changes which rows pass, so the rebuild here is unconditional.
    settings_.portFilterOn = Toggled(settings_.portFilterOn);
    ShowPortSection(true);
    hooks_.rebuild();
}

void FilterDialog::OnHostFilterClicked() {
    settings_.hostFilterOn = Toggled(settings_.hostFilterOn);
    ShowHostSection();
    hooks_.rebuild();
}

void FilterDialog::OnAdd() {
    // A non-null warning means no range was added, and the list is left as it was.
    if (const char* warning = AddPortRange(settings_, pendingRangeText_)) {
        hooks_.warn(warning);
        return;
    }
    // On success the new range is the last of portRangeCount, so it is appended to the list
    // instead of refilling it.
    ranges_->addItem(ToQString(PortRangeLine(settings_.portRanges[settings_.portRangeCount - 1])));
    if (settings_.portFilterOn == 1) hooks_.rebuild();
}

void FilterDialog::OnRemove() {
    const QList<QListWidgetItem*> selected = ranges_->selectedItems();
    // With nothing selected, row is -1, and RemovePortRange decides what warning that gives.
    const int row = selected.isEmpty() ? -1 : ranges_->row(selected.front());
    if (const char* warning = RemovePortRange(settings_, row)) {
        hooks_.warn(warning);
        return;
    }
    // The list is refilled because the rows after the removed one shift up; the selection then
    // moves to the first row.
    FillRanges();
    if (ranges_->count() > 0) ranges_->setCurrentRow(0);
    if (settings_.portFilterOn == 1) hooks_.rebuild();
}

// OK, Esc and the close box all go through Close, so the dialog never ends without the rebuild and
// the check.
void FilterDialog::accept() { Close(); }

void FilterDialog::reject() { Close(); }

void FilterDialog::Close() {
    // Unlike OnHostTextChanged, this writes whatever the field holds, even a partial address.
    settings_.hostFilterAddress = HostFilterAddressOf(hostField_->text().toStdString());
    hooks_.rebuild();
    if (const char* warning = CloseWarning(settings_)) {
        hooks_.warn(warning);
        // Returning here leaves the dialog open until the warning condition is cleared.
        return;
    }
    // Every close ends as Accepted, whichever way it was triggered.
    done(QDialog::Accepted);
}

}  // namespace tarvex

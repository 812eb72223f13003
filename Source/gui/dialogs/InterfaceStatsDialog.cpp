/*
 * Shows statistics of one network interface chosen from a drop-down, refreshed once a second. The
 * constructor fills the list with each interface's description and index, picks the starting
 * position and shows it. It then connects list changes and a one-second timer to ShowSelected,
 * which reads the adapter again by index through the platform and writes each value into the label
 * held in values_ under its control id. Every way of closing goes through done, which stops the
 * timer before the dialog ends.
 */
#include "gui/dialogs/InterfaceStatsDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/Controls.h"
#include "core/InterfaceStatistics.h"
#include "gui/util/QtText.h"

namespace tarvex {

namespace {

// Given to the timer as its object name through ControlName, so it can be found like the other
// controls.
constexpr int kRefreshTimerId = 1639;
constexpr int kRefreshMs = 1000;

}  // namespace

InterfaceStatsDialog::InterfaceStatsDialog(Platform& platform,
                                           const std::vector<AdapterListEntry>& interfaces,
                                           QWidget* parent)
    : QDialog(parent), platform_(platform) {
    setObjectName(ControlName(ctl::IfaceDialog));
    setWindowTitle(ToQString(iface_text::kCaption));
    BuildControls();
    for (const AdapterListEntry& entry : interfaces) {
        list_->addItem(ShownQString(DropDownText(entry.description)), QVariant(entry.index));
    }
    list_->setCurrentIndex(OpeningPosition(interfaces.size()));
    // Called directly once, before the list's signal is connected, so the first values appear at
    // opening without waiting for a tick and setting the index does not trigger a second read.
    ShowSelected();
    connect(list_, &QComboBox::currentIndexChanged, this, &InterfaceStatsDialog::ShowSelected);
    timer_ = new QTimer(this);
    timer_->setObjectName(ControlName(kRefreshTimerId));
    timer_->setInterval(kRefreshMs);
    connect(timer_, &QTimer::timeout, this, &InterfaceStatsDialog::ShowSelected);
    timer_->start();
}

void InterfaceStatsDialog::BuildControls() {
    auto* group = new QGroupBox(this);
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(ToQString(iface_text::kInterface), group), 0, 0);
    list_ = new QComboBox(group);
    list_->setObjectName(ControlName(ctl::IfaceList));
    list_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    grid->addWidget(list_, 0, 1);

    int row = 1;
    for (const InterfaceLine& line : InterfaceLines()) {
        auto* label = new QLabel(ToQString(line.label), group);
        // Only the gateway's label gets an object name, so it alone among the labels can be found
        // by id.
        if (line.control == ctl::IfaceGateway) {
            label->setObjectName(ControlName(ctl::IfaceGatewayLabel));
        }
        auto* value = new QLabel(ToQString(line.initial), group);
        value->setObjectName(ControlName(line.control));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        values_[line.control] = value;
        // The speed line is followed by an empty row.
        if (line.control == ctl::IfaceOutErrors) grid->setRowMinimumHeight(row++, 8);
        grid->addWidget(label, row, 0);
        grid->addWidget(value, row, 1);
        ++row;
    }

    ok_ = new QPushButton(ToQString(iface_text::kOk), this);
    ok_->setObjectName(ControlName(ctl::IfaceOk));
    // OK rejects, but done ignores the result it is given, so the dialog still ends as Accepted.
    connect(ok_, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(ok_, 0, Qt::AlignRight);
}

// The interface is read afresh by the index it had in the list; one that is gone (or cannot
// be read) shows the texts of a dialog that has shown nothing yet, and the next tick tries
// again.
void InterfaceStatsDialog::ShowSelected() {
    const QVariant index = list_->currentData();
    std::optional<AdapterRecord> record;
    if (index.isValid()) record = platform_.ReadAdapter(index.toUInt());
    const InterfaceValues values = record ? InterfaceValueTexts(*record) : InitialInterfaceValues();
    for (const InterfaceValue& value : values)
        values_[value.control]->setText(ToQString(value.text));
    emit refreshed();
}

void InterfaceStatsDialog::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Plain Enter is swallowed unless OK has the focus; Enter with any modifier still goes to
    // QDialog's own handling.
    if (enter && event->modifiers() == Qt::NoModifier && !ok_->hasFocus()) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void InterfaceStatsDialog::done(int) {
    // Stopping here keeps any further tick from reading the adapter once the dialog has ended.
    timer_->stop();
    QDialog::done(QDialog::Accepted);
}

}  // namespace tarvex

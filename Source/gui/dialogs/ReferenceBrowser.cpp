/*
 * Builds a browser dialog from a BrowserContents description: a list of entry names, a group box
 * of labelled value fields, two search fields and OK. Selecting a row, or a search that finds an
 * entry, leads to ShowEntry. ShowEntry selects the row quietly, fills the position line and copies
 * the entry's texts into the value labels. The position line is either the group box's title or a
 * label of its own, and SetPositionText writes to whichever one exists.
 */
#include "gui/dialogs/ReferenceBrowser.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/Controls.h"
#include "core/ReferenceSearch.h"
#include "gui/util/MakeControl.h"

namespace tarvex {

ReferenceBrowser::ReferenceBrowser(BrowserContents contents, QWidget* parent)
    : QDialog(parent), contents_(std::move(contents)) {
    setObjectName(ControlName(contents_.dialogId));
    setWindowTitle(ToQString(contents_.title));

    list_ = MakeControl<QListWidget>(contents_.listId, this);
    list_->addItems(contents_.names);

    group_ = new QGroupBox(this);
    group_->setAlignment(Qt::AlignHCenter);
    auto* fields = new QGridLayout(group_);
    int row = 0;
    // With the title as position line, the group box takes the position id itself and no label is
    // made, so position_ stays null.
    if (contents_.positionIsGroupTitle) {
        group_->setObjectName(ControlName(contents_.positionId));
    } else {
        position_ = MakeControl<QLabel>(contents_.positionId, group_);
        position_->setAlignment(Qt::AlignHCenter);
        fields->addWidget(position_, row++, 0, 1, 2);
    }
    for (const BrowserContents::Field& field : contents_.fields) {
        fields->addWidget(new QLabel(ToQString(field.label), group_), row, 0);
        auto* value = MakeControl<QLabel>(field.id, group_);
        value->setTextFormat(Qt::PlainText);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        fields->addWidget(value, row++, 1);
        values_.push_back(value);
    }
    // The lambda keeps a pointer into contents_, which lives as long as the dialog and its edits.
    for (const BrowserContents::Search* search : {&contents_.byName, &contents_.bySecond}) {
        fields->addWidget(new QLabel(ToQString(search->label), group_), row++, 0, 1, 2);
        auto* edit = MakeControl<QLineEdit>(search->id, group_);
        fields->addWidget(edit, row++, 0, 1, 2);
        connect(edit, &QLineEdit::textChanged, this,
                [this, search](const QString& text) { OnSearch(*search, text); });
    }
    // Until an entry is shown, the position line holds the count of entries.
    SetPositionText(ToQString(BrowserCountText(contents_.names.size())));

    auto* ok = MakeControl<QPushButton>(ctl::DialogOk, this, ToQString(browser_text::kOk));
    ok->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* top = new QHBoxLayout;
    top->addWidget(list_);
    top->addWidget(group_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ok, 0, Qt::AlignRight);

    // The selection, not the current item: focus alone must not show an entry.
    connect(list_, &QListWidget::itemSelectionChanged, this, &ReferenceBrowser::OnSelectionChanged);
}

void ReferenceBrowser::SetPositionText(const QString& text) {
    if (position_) {
        position_->setText(text);
    } else {
        group_->setTitle(text);
    }
}

void ReferenceBrowser::ShowEntry(std::size_t index) {
    const int row = static_cast<int>(index);
    if (row < 0 || row >= list_->count()) return;
    {
        // Blocked so that selecting the row here does not come back through OnSelectionChanged and
        // show the entry a second time.
        const QSignalBlocker quiet(list_);
        list_->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    }
    list_->scrollToItem(list_->item(row));
    SetPositionText(ToQString(BrowserPositionText(index, contents_.names.size())));
    const QStringList texts = contents_.values(index);
    // Fills only as many labels as both sides have; extra texts or extra labels are left alone.
    for (std::size_t i = 0; i < values_.size() && i < static_cast<std::size_t>(texts.size()); ++i) {
        values_[i]->setText(texts[static_cast<qsizetype>(i)]);
    }
}

void ReferenceBrowser::OnSelectionChanged() {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    // An empty selection keeps the last entry shown.
    if (selected.isEmpty()) return;
    ShowEntry(static_cast<std::size_t>(list_->row(selected.front())));
}

void ReferenceBrowser::OnSearch(const BrowserContents::Search& search, const QString& text) {
    // No match leaves everything as it was.
    if (const auto found = search.find(text.toStdString())) ShowEntry(*found);
}

}  // namespace tarvex

/*
 * Shows the host cache: a list filled once at construction with the host name of each used slot,
 * and beside it the address, name and web-server banner of the selected slot. The list is never
 * sorted, so an item's row is its slot number. OnSelectionChanged reads that slot from the cache
 * again on each selection, so the cache the dialog refers to must outlive it.
 */
#include "gui/dialogs/HostCacheDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ConnectionRows.h"
#include "core/Controls.h"
#include "core/HostCache.h"
#include "core/HostCacheViewer.h"
#include "core/HostInfo.h"
#include "gui/util/MakeControl.h"

namespace tarvex {

namespace {

// Values are plain text, so a cached name or banner is never taken as markup, and selectable, so
// it can be copied.
QLabel* ValueLabel(int id, QWidget* parent) {
    auto* label = MakeControl<QLabel>(id, parent);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

HostCacheDialog::HostCacheDialog(const HostCache& cache, QWidget* parent)
    : QDialog(parent), cache_(cache) {
    setObjectName(ControlName(ctl::HostCacheDialog));
    setWindowTitle(ToQString(host_cache_text::kTitle));

    names_ = MakeControl<QListWidget>(ctl::HostCacheList, this);
    // Position i is slot i: the list is not sorted.
    for (int slot = 0; slot < cache.NextSlot(); ++slot) {
        names_->addItem(ShownQString(cache.Slot(slot).hostName));
    }
    address_ = ValueLabel(ctl::HostCacheAddress, this);
    name_ = ValueLabel(ctl::HostCacheName, this);
    webServer_ = ValueLabel(ctl::HostCacheWebServer, this);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(ToQString(host_info_text::kAddress), this), 0, 0);
    fields->addWidget(address_, 0, 1);
    fields->addWidget(new QLabel(ToQString(host_info_text::kHostName), this), 1, 0);
    fields->addWidget(name_, 1, 1);
    fields->addWidget(new QLabel(ToQString(host_info_text::kWebServer), this), 2, 0);
    fields->addWidget(webServer_, 2, 1);
    // The stretch on the empty fourth row keeps the three fields at the top when the list is
    // taller.
    fields->setRowStretch(3, 1);

    auto* ok = MakeControl<QPushButton>(ctl::DialogOk, this, ToQString(host_info_text::kOk));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* top = new QHBoxLayout;
    top->addWidget(names_);
    top->addLayout(fields, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ok, 0, Qt::AlignRight);

    // Selection, not the current item: focus alone must not pick a host.
    connect(names_, &QListWidget::itemSelectionChanged, this, &HostCacheDialog::OnSelectionChanged);
}

void HostCacheDialog::OnSelectionChanged() {
    const QList<QListWidgetItem*> selected = names_->selectedItems();
    // Clearing the selection leaves the last shown values in place.
    if (selected.isEmpty()) return;
    const int slot = names_->row(selected.front());
    // The row is checked against the cache's slot count before it is used as a slot index.
    if (slot < 0 || slot >= HostCache::kSlots) return;
    const HostCacheEntry& entry = cache_.Slot(slot);
    webServer_->setText(ShownQString(CacheViewerBanner(entry.webServer)));
    name_->setText(ShownQString(entry.hostName));
    address_->setText(ToQString(AddressText(entry.address)));
}

}  // namespace tarvex

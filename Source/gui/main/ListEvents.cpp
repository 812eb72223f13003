// What the main window does when the list's selection changes or a row is clicked.

#include <QCursor>
#include <QItemSelectionModel>
#include <string>

#include "core/ListNotifications.h"
#include "gui/list/ConnectionListView.h"
#include "gui/list/ConnectionModel.h"
#include "gui/main/MainWindow.h"
#include "gui/main/MenuBuilder.h"

namespace tarvex {

void MainWindow::ConnectListSignals() {
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { OnSelectionChanged(); });
    connect(list_, &QAbstractItemView::doubleClicked, this, &MainWindow::OnDoubleClicked);
    connect(list_, &QWidget::customContextMenuRequested, this, &MainWindow::OnContextMenuRequested);
}

void MainWindow::OnSelectionChanged() {
    // The changed row: the one selected now, or the one that lost the selection.
    const int selected = list_->FirstSelectedRow();
    const int changed = selected >= 0 ? selected : selectionMark_;
    if (selected >= 0) selectionMark_ = selected;
    OnListItemChanged(*this, list_->Model().Column0Text(changed), list_->SelectedCount());
}

void MainWindow::OnDoubleClicked(const QModelIndex& index) {
    // Only the first column tells about the remote host.
    if (!index.isValid() || index.column() != 0) return;
    ShowHostInfo(index.row());
}

void MainWindow::OnContextMenuRequested(const QPoint& position) {
    if (!list_->indexAt(position).isValid()) return;
    const ConnectionRecord* record = monitor_->GetRowRecord(selectionMark_);
    const std::unique_ptr<QMenu> menu = BuildRowContextMenu(record, Hooks());
    menu->exec(QCursor::pos());
}

}  // namespace tarvex

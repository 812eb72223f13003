// What the main window does when the list's selection changes or a row is clicked.

#include <QItemSelectionModel>
#include <optional>
#include <string>

#include "core/ListNotifications.h"
#include "gui/list/ConnectionListView.h"
#include "gui/main/MainWindow.h"
#include "gui/main/MenuBuilder.h"

namespace tarvex {

namespace {

// The top row of a selection change, or -1 when it names none.
int FirstRowOf(const QItemSelection& selection) {
    int top = -1;
    for (const QItemSelectionRange& range : selection) {
        if (top < 0 || range.top() < top) top = range.top();
    }
    return top;
}

}  // namespace

void MainWindow::ConnectListSignals() {
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MainWindow::OnSelectionChanged);
    connect(list_, &QAbstractItemView::doubleClicked, this, &MainWindow::OnDoubleClicked);
    connect(list_, &QWidget::customContextMenuRequested, this, &MainWindow::OnContextMenuRequested);
}

void MainWindow::OnSelectionChanged(const QItemSelection& selected,
                                    const QItemSelection& deselected) {
    const int gained = FirstRowOf(selected);
    const int lost = FirstRowOf(deselected);
    if (gained >= 0) selectionMark_ = list_->ListRow(gained);
    // Rows as the view shows them; their texts from the list core built.
    const auto text = [this](int row) -> std::optional<std::string_view> {
        if (row < 0) return std::nullopt;
        return list_->ListedColumn0Text(list_->ListRow(row));
    };
    OnListSelectionChanged(*this, text(lost), text(gained), list_->SelectedCount());
}

void MainWindow::OnDoubleClicked(const QModelIndex& index) {
    // Only a double click on the first column tells about the remote host.
    const int row = index.isValid() ? list_->ListRow(index.row()) : -1;
    if (OnListMouse(ListMouse::DoubleClick, row, index.column()) !=
        ListMouseAction::HostInformation) {
        return;
    }
    ShowHostInfo(row);
}

void MainWindow::OnContextMenuRequested(const QPoint& position) {
    const QModelIndex index = list_->indexAt(position);
    const int row = index.isValid() ? list_->ListRow(index.row()) : -1;
    if (OnListMouse(ListMouse::RightClick, row, index.column()) != ListMouseAction::ContextMenu) {
        return;
    }
    const ConnectionRow* ipv6 = monitor_->GetIpv6Row(selectionMark_);
    const std::unique_ptr<QMenu> menu =
        ipv6 ? BuildIpv6RowContextMenu(*ipv6, Hooks())
             : BuildRowContextMenu(monitor_->GetRowRecord(selectionMark_), Hooks());
    // At the pointer, where the click was.
    menu->exec(list_->viewport()->mapToGlobal(position));
}

}  // namespace tarvex

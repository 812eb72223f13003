#include "gui/list/ConnectionListView.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>

#include "core/Layout.h"
#include "gui/list/ConnectionModel.h"

namespace tarvex {

namespace {

constexpr int kRowPadding = 4;

// The selected row looks the same whether or not the list has the focus.
void ShowSelectionWithoutFocus(QWidget& view) {
    QPalette palette = view.palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    }
    view.setPalette(palette);
}

// Rows are chosen whole: a focus frame around one cell would suggest a cell cursor, and the
// list gets one on (0, 0) whenever it takes the focus with nothing selected.
class RowDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->state &= ~QStyle::State_HasFocus;
    }
};

}  // namespace

ConnectionListView::ConnectionListView(QWidget* parent)
    : QTableView(parent), model_(new ConnectionModel(this)) {
    setModel(model_);
    setShowGrid(false);
    setWordWrap(false);
    setSortingEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // One step of the vertical scroll bar is one row: its value is the top row.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setContextMenuPolicy(Qt::CustomContextMenu);
    ShowSelectionWithoutFocus(*this);
    setItemDelegate(new RowDelegate(this));

    verticalHeader()->hide();
    // One fixed height for every row keeps a reset of 20,000 rows to one pass.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + kRowPadding);

    QHeaderView* header = horizontalHeader();
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    header->setSortIndicatorShown(false);
    header->setStretchLastSection(false);
    // The style's own minimum would overrule the narrow widths a record or the layout asks for.
    header->setMinimumSectionSize(kMinColumn0Width);
}

// A reset leaves the scroll bars alone, so the list stays where the user scrolled it.
void ConnectionListView::ShowRows(const ConnectionList& rows) { model_->ShowRows(rows); }

void ConnectionListView::ClearRows() { model_->Clear(); }

int ConnectionListView::TopRow() const {
    if (model_->rowCount() == 0) return -1;
    return std::clamp(verticalScrollBar()->value(), 0, model_->rowCount() - 1);
}

void ConnectionListView::SetTopRow(int row) {
    // The reset lays the rows out later; the scroll range must know them now.
    updateGeometries();
    verticalScrollBar()->setValue(row);
}

int ConnectionListView::SelectedCount() const {
    return static_cast<int>(selectionModel()->selectedRows().size());
}

int ConnectionListView::FirstSelectedRow() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty()) return -1;
    const auto first = std::min_element(
        rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.row() < b.row(); });
    return first->row();
}

void ConnectionListView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    if (onResized) onResized();
}

}  // namespace tarvex

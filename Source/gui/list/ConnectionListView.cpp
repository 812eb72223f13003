#include "gui/list/ConnectionListView.h"

#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <algorithm>

#include "core/Layout.h"
#include "gui/list/ConnectionModel.h"
#include "gui/list/ConnectionSortFilter.h"
#include "gui/util/QtText.h"

namespace tarvex {

namespace {

constexpr int kRowPadding = 4;
// How much of the selection colour tints a row that has just appeared.
constexpr double kAppearedTint = 0.35;
// Departed rows' text: half way from the text colour to the background. A theme's own disabled
// text colour is often too faint to read on a light background.
constexpr double kDepartedFade = 0.5;

// The selected row looks the same whether or not the list has the focus.
void ShowSelectionWithoutFocus(QWidget& view) {
    QPalette palette = view.palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    }
    view.setPalette(palette);
}

QColor Blend(const QColor& base, const QColor& tint, double amount) {
    const auto mix = [amount](int a, int b) { return static_cast<int>(a + (b - a) * amount); };
    return QColor(mix(base.red(), tint.red()), mix(base.green(), tint.green()),
                  mix(base.blue(), tint.blue()));
}

// Rows are chosen whole: a focus frame around one cell would suggest a cell cursor, and the
// list gets one on (0, 0) whenever it takes the focus with nothing selected. Rows that
// appeared get a tint of the selection colour; departed ones a faded text colour, both from
// the palette, so they read in light and dark themes.
class RowDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->state &= ~QStyle::State_HasFocus;
        switch (static_cast<RowChange>(index.data(ConnectionModel::ChangeRole).toInt())) {
            case RowChange::Appeared:
                option->backgroundBrush = Blend(
                    option->palette.color(QPalette::Active, QPalette::Base),
                    option->palette.color(QPalette::Active, QPalette::Highlight), kAppearedTint);
                break;
            case RowChange::Departed: {
                option->state &= ~QStyle::State_Enabled;
                const QColor faded =
                    Blend(option->palette.color(QPalette::Active, QPalette::Text),
                          option->palette.color(QPalette::Active, QPalette::Base), kDepartedFade);
                option->palette.setColor(QPalette::Disabled, QPalette::Text, faded);
                option->palette.setColor(QPalette::Text, faded);
                break;
            }
            case RowChange::None:
                break;
        }
    }
};

}  // namespace

ConnectionListView::ConnectionListView(QWidget* parent)
    : QTableView(parent),
      model_(new ConnectionModel(this)),
      sortFilter_(new ConnectionSortFilter(this)) {
    sortFilter_->setSourceModel(model_);
    setModel(sortFilter_);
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
    connect(header, &QHeaderView::sectionClicked, this, &ConnectionListView::OnHeaderClicked);
    connect(header, &QWidget::customContextMenuRequested, this,
            &ConnectionListView::ShowHeaderMenu);

    hidden_.assign(static_cast<std::size_t>(model_->columnCount()), false);
    hiddenWidth_.assign(hidden_.size(), 0);
    // The extended view adds columns and takes them away again.
    const auto fitColumns = [this] {
        const auto count = static_cast<std::size_t>(model_->columnCount());
        hidden_.resize(count, false);
        hiddenWidth_.resize(count, 0);
    };
    connect(model_, &QAbstractItemModel::columnsInserted, this, fitColumns);
    connect(model_, &QAbstractItemModel::columnsRemoved, this, fitColumns);
}

// A reset leaves the scroll bars alone, so the list stays where the user scrolled it.
void ConnectionListView::ShowRows(const ConnectionList& rows) {
    listed_ = &rows;
    if (!extended_) {
        model_->ShowRows(rows);
        return;
    }
    // Taken before the tracker moves on: the model shows the tracker's rows.
    const QByteArray selected = SelectedIdentity();
    tracker_.Observe(rows, refreshing_);
    ShowTracked(selected);
}

void ConnectionListView::ClearRows() {
    listed_ = nullptr;
    tracker_.Clear();
    model_->Clear();
}

void ConnectionListView::ShowTracked() { ShowTracked(SelectedIdentity()); }

void ConnectionListView::ShowTracked(const QByteArray& selected) {
    model_->ShowTrackedRows(tracker_);
    if (!selected.isEmpty()) SelectIdentity(selected);
}

int ConnectionListView::TopRow() const {
    const int count = sortFilter_->rowCount();
    if (count == 0) return -1;
    const int top = std::clamp(verticalScrollBar()->value(), 0, count - 1);
    // A departed row is no longer in the list: the first listed one below it stands for it.
    for (int row = top; row < count; ++row) {
        if (const int listRow = ListRow(row); listRow >= 0) return listRow;
    }
    for (int row = top - 1; row >= 0; --row) {
        if (const int listRow = ListRow(row); listRow >= 0) return listRow;
    }
    return -1;
}

void ConnectionListView::SetTopRow(int listRow) {
    int viewRow = listRow;
    if (extended_) {
        // Through the marks' merged rows and the sort and filter to the row as shown.
        viewRow = -1;
        for (int row = 0; row < model_->rowCount(); ++row) {
            if (model_->ListRow(row) != listRow) continue;
            const QModelIndex shown = sortFilter_->mapFromSource(model_->index(row, 0));
            if (shown.isValid()) viewRow = shown.row();
            break;
        }
        if (viewRow < 0) return;  // hidden by the quick filter: the list stays where it is
    }
    // The reset lays the rows out later; the scroll range must know them now.
    updateGeometries();
    verticalScrollBar()->setValue(viewRow);
}

int ConnectionListView::SelectedCount() const {
    return static_cast<int>(selectionModel()->selectedRows().size());
}

int ConnectionListView::FirstSelectedRow() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty()) return -1;
    const auto first = std::min_element(
        rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.row() < b.row(); });
    return ListRow(first->row());
}

int ConnectionListView::ListRow(int viewRow) const {
    const QModelIndex source = sortFilter_->mapToSource(sortFilter_->index(viewRow, 0));
    return source.isValid() ? model_->ListRow(source.row()) : -1;
}

std::vector<const ConnectionRow*> ConnectionListView::RowsOnScreen() const {
    std::vector<const ConnectionRow*> rows;
    const int count = sortFilter_->rowCount();
    const int height = viewport()->height();
    if (!listed_ || count == 0 || height <= 0) return rows;
    const int first = std::max(0, rowAt(0));
    const int below = rowAt(height - 1);
    const int last = below < 0 ? count - 1 : below;
    for (int row = first; row <= last; ++row) {
        const int listRow = ListRow(row);
        if (listRow >= 0 && static_cast<std::size_t>(listRow) < listed_->size()) {
            rows.push_back(&(*listed_)[static_cast<std::size_t>(listRow)]);
        }
    }
    return rows;
}

std::string_view ConnectionListView::ListedColumn0Text(int listRow) const {
    if (!listed_ || listRow < 0 || static_cast<std::size_t>(listRow) >= listed_->size()) {
        return {};
    }
    return (*listed_)[static_cast<std::size_t>(listRow)].remote;
}

void ConnectionListView::SetExtendedView(bool on) {
    if (on == extended_) return;
    extended_ = on;
    QHeaderView* header = horizontalHeader();
    header->setSectionsClickable(on);
    header->setContextMenuPolicy(on ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
    for (int column = 0; column < static_cast<int>(hidden_.size()); ++column) {
        if (hidden_[static_cast<std::size_t>(column)]) SetColumnShown(column, !on);
    }
    sortFilter_->SetHiddenColumns(on ? hidden_ : std::vector<bool>());
    if (!on) sortFilter_->SetQuickFilter({});
    ApplySort();
    tracker_.Clear();
    if (!listed_) return;
    if (on) {
        tracker_.Observe(*listed_, false);
        ShowTracked();
    } else {
        model_->ShowRows(*listed_);
    }
}

void ConnectionListView::RefreshStarting() { refreshing_ = true; }

void ConnectionListView::RefreshDone(bool counted) {
    refreshing_ = false;
    if (extended_ && counted && tracker_.Age()) ShowTracked();
}

void ConnectionListView::SetSort(SortState sort) {
    if (sort.column >= model_->columnCount()) sort = {};
    sort_ = sort;
    ApplySort();
}

void ConnectionListView::ApplySort() {
    QHeaderView* header = horizontalHeader();
    const bool sorted = extended_ && sort_.column >= 0;
    header->setSortIndicatorShown(sorted);
    if (!sorted) {
        sortFilter_->sort(-1);
        return;
    }
    const Qt::SortOrder order = sort_.descending ? Qt::DescendingOrder : Qt::AscendingOrder;
    header->setSortIndicator(sort_.column, order);
    sortFilter_->sort(sort_.column, order);
}

void ConnectionListView::OnHeaderClicked(int column) {
    if (!extended_) return;
    sort_ = NextSortState(sort_, column);
    ApplySort();
    if (onLayoutChanged) onLayoutChanged();
}

void ConnectionListView::SetQuickFilter(const QString& text) {
    if (extended_) sortFilter_->SetQuickFilter(text);
}

void ConnectionListView::SetHiddenColumns(const std::vector<int>& columns) {
    std::vector<bool> hidden(hidden_.size(), false);
    for (int column : columns) {
        if (column >= 0 && static_cast<std::size_t>(column) < hidden.size()) {
            hidden[static_cast<std::size_t>(column)] = true;
        }
    }
    // One column always stays: the first one.
    if (std::all_of(hidden.begin(), hidden.end(), [](bool h) { return h; })) hidden[0] = false;
    for (int column = 0; column < static_cast<int>(hidden.size()); ++column) {
        const auto c = static_cast<std::size_t>(column);
        if (hidden[c] == hidden_[c]) continue;
        hidden_[c] = hidden[c];
        if (extended_) SetColumnShown(column, !hidden[c]);
    }
    if (extended_) sortFilter_->SetHiddenColumns(hidden_);
}

std::vector<int> ConnectionListView::HiddenColumns() const {
    std::vector<int> columns;
    for (std::size_t c = 0; c < hidden_.size(); ++c) {
        if (hidden_[c]) columns.push_back(static_cast<int>(c));
    }
    return columns;
}

void ConnectionListView::ApplyLayout(const ExtendedSettings& settings) {
    const ExtendedSettings checked = SanitizedExtendedSettings(settings, model_->columnCount());
    for (std::size_t i = 0; i < checked.columnWidths.size(); ++i) {
        const int width = checked.columnWidths[i];
        if (width > 0) SetRecordedColumnWidth(column::kBaseCount + static_cast<int>(i), width);
    }
    SetHiddenColumns(checked.hiddenColumns);
    SetSort({checked.sortColumn, checked.sortDescending});
}

void ConnectionListView::StoreLayout(ExtendedSettings& settings) const {
    settings.hiddenColumns = HiddenColumns();
    settings.sortColumn = sort_.column;
    settings.sortDescending = sort_.column >= 0 && sort_.descending;
    // Without the extended columns there are no widths to read: the stored ones stay.
    const int count = model_->columnCount();
    if (count <= column::kBaseCount) return;
    settings.columnWidths.clear();
    for (int c = column::kBaseCount; c < count; ++c) {
        settings.columnWidths.push_back(RecordedColumnWidth(c));
    }
}

void ConnectionListView::SetRecordedColumnWidth(int column, int width) {
    if (isColumnHidden(column) && static_cast<std::size_t>(column) < hiddenWidth_.size()) {
        hiddenWidth_[static_cast<std::size_t>(column)] = width;
        return;
    }
    setColumnWidth(column, width);
}

int ConnectionListView::RecordedColumnWidth(int column) const {
    if (isColumnHidden(column) && column >= 0 &&
        static_cast<std::size_t>(column) < hiddenWidth_.size()) {
        return hiddenWidth_[static_cast<std::size_t>(column)];
    }
    return columnWidth(column);
}

void ConnectionListView::SetColumnShown(int column, bool shown) {
    if (shown == !isColumnHidden(column)) return;
    if (!shown) hiddenWidth_[static_cast<std::size_t>(column)] = columnWidth(column);
    setColumnHidden(column, !shown);
    // A hidden column comes back as wide as it was.
    if (shown) setColumnWidth(column, hiddenWidth_[static_cast<std::size_t>(column)]);
}

void ConnectionListView::ShowHeaderMenu(const QPoint& position) {
    if (!extended_) return;
    QMenu menu(this);
    const int shownCount = static_cast<int>(std::count(hidden_.begin(), hidden_.end(), false));
    for (int column = 0; column < model_->columnCount(); ++column) {
        const bool shown = !hidden_[static_cast<std::size_t>(column)];
        QAction* action =
            menu.addAction(model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
        action->setCheckable(true);
        action->setChecked(shown);
        // The last shown column cannot be hidden.
        action->setEnabled(!shown || shownCount > 1);
        connect(action, &QAction::toggled, this, [this, column](bool checked) {
            std::vector<int> columns = HiddenColumns();
            if (checked) {
                std::erase(columns, column);
            } else {
                columns.push_back(column);
            }
            SetHiddenColumns(columns);
            if (onLayoutChanged) onLayoutChanged();
        });
    }
    menu.exec(horizontalHeader()->viewport()->mapToGlobal(position));
}

QByteArray ConnectionListView::SelectedIdentity() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty()) return {};
    return rows.front().data(ConnectionModel::IdentityRole).toByteArray();
}

// Quietly: the row is the one the user chose, so nothing about the choice is news.
void ConnectionListView::SelectIdentity(const QByteArray& identity) {
    for (int row = 0; row < model_->rowCount(); ++row) {
        const QModelIndex source = model_->index(row, 0);
        if (model_->ChangeOf(row) == RowChange::Departed) continue;
        if (source.data(ConnectionModel::IdentityRole).toByteArray() != identity) continue;
        const QModelIndex shown = sortFilter_->mapFromSource(source);
        if (!shown.isValid()) return;  // the quick filter hides it
        const QSignalBlocker blocker(selectionModel());
        selectionModel()->setCurrentIndex(shown, QItemSelectionModel::NoUpdate);
        selectionModel()->select(shown,
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        viewport()->update();
        return;
    }
}

void ConnectionListView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    if (onResized) onResized();
}

}  // namespace tarvex

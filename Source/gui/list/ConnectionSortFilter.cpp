/*
 * A proxy between ConnectionModel and the view. It orders rows by the model's SortRole values and,
 * while a quick filter is set, keeps only rows where some shown column contains the text. Sort
 * values are turned from QVariant back into core's SortValue and compared with CompareSortValues.
 * The hidden-column list only affects which cells the filter searches.
 */
#include "gui/list/ConnectionSortFilter.h"

#include <utility>

#include "core/ListOrder.h"
#include "gui/list/ConnectionModel.h"

namespace tarvex {

namespace {

// An invalid QVariant becomes monostate, the model's "no value".
SortValue FromVariant(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::ULongLong:
            return static_cast<uint64_t>(value.toULongLong());
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        }
        case QMetaType::QString:
            // Text sorts without regard to case.
            return value.toString().toCaseFolded().toStdString();
        default:
            return std::monostate{};
    }
}

}  // namespace

ConnectionSortFilter::ConnectionSortFilter(QObject* parent) : QSortFilterProxyModel(parent) {
    // Ordering reads SortRole, not the display text.
    setSortRole(ConnectionModel::SortRole);
    // A rebuild is a reset: the order and the filter are applied to the new rows at once.
    setDynamicSortFilter(true);
}

void ConnectionSortFilter::SetQuickFilter(const QString& text) {
    if (text == quickFilter_) return;
    quickFilter_ = text;
    invalidateRowsFilter();
}

void ConnectionSortFilter::SetHiddenColumns(std::vector<bool> hidden) {
    hidden_ = std::move(hidden);
    // Hidden columns only matter to the filter, so rows are filtered again only when there is
    // filter text.
    if (!quickFilter_.isEmpty()) invalidateRowsFilter();
}

bool ConnectionSortFilter::ColumnHidden(int column) const {
    return column >= 0 && static_cast<std::size_t>(column) < hidden_.size() &&
           hidden_[static_cast<std::size_t>(column)];
}

bool ConnectionSortFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (quickFilter_.isEmpty()) return true;
    const QAbstractItemModel* model = sourceModel();
    // Every column is searched, extended ones included, unless it is hidden; the first match
    // accepts the row. A cell reading "TCP" matches the filter "tcp". With an empty hidden list,
    // ColumnHidden is false for every column.
    for (int column = 0; column < model->columnCount(sourceParent); ++column) {
        if (ColumnHidden(column)) continue;
        const QString text = model->index(sourceRow, column, sourceParent).data().toString();
        if (text.contains(quickFilter_, Qt::CaseInsensitive)) return true;
    }
    return false;
}

bool ConnectionSortFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    // Equal values keep the kernel's order: the sort is stable.
    return CompareSortValues(FromVariant(left.data(sortRole())),
                             FromVariant(right.data(sortRole()))) < 0;
}

}  // namespace tarvex

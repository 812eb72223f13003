/*
 * Holds the history rows read so far and serves them to a Qt table view: Append adds each page at
 * the end, Clear drops them all for a new read, and SetMore says whether the view may ask for
 * another. canFetchMore and fetchMore turn the view's scrolling into one MoreWanted signal per
 * page, held back by asked_ until the next Append or Clear. sort only passes the wanted order on
 * as SortWanted, and cell texts are made in data as each cell is drawn.
 */
#include "gui/dialogs/HistoryModel.h"

#include "core/HistoryTable.h"
#include "gui/util/QtText.h"
#include "gui/workers/HistoryReads.h"

namespace tarvex {

void HistoryModel::Clear() {
    beginResetModel();
    rows_.clear();
    // shrink_to_fit hands back the memory of a large earlier read, not just its count.
    rows_.shrink_to_fit();
    more_ = false;
    asked_ = false;
    endResetModel();
}

void HistoryModel::Append(std::vector<history::StoredRow> rows) {
    // asked_ is cleared before the empty check, so an empty page still lets the view ask again
    // while more_ stays true.
    asked_ = false;
    if (rows.empty()) return;
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()),
                 std::make_move_iterator(rows.end()));
    endInsertRows();
}

void HistoryModel::SetMore(bool more) { more_ = more; }

int HistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int HistoryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : history::column::Count;
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const history::Sighting& s = rows_[static_cast<std::size_t>(index.row())].sighting;
    const int column = index.column();
    if (role == Qt::DisplayRole) {
        // Stored names and programs came from outside.
        return ShownQString(HistoryCellText(s, column, settings_));
    }
    if (role == Qt::TextAlignmentRole &&
        (column == history::column::Sent || column == history::column::Received)) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return QString::fromUtf8(history::HistoryHeader(section));
}

bool HistoryModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && more_ && !asked_;
}

void HistoryModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    asked_ = true;
    emit MoreWanted();
}

void HistoryModel::sort(int column, Qt::SortOrder order) { emit SortWanted(column, order); }

}  // namespace tarvex

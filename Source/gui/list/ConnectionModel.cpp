/*
 * Presents core's connection rows to Qt views as a table without copying them. ShowRows points at
 * a plain list and ShowTrackedRows at a ChangeTracker's rows and marks; each switch is wrapped in
 * a model reset, so count_ only changes while views are told. data() builds a cell's text, sort
 * value, identity key or change mark only when asked. Columns from kColumnCount up are the
 * extended ones, and their values are computed against the clock given to SetExtendedColumns.
 */
#include "gui/list/ConnectionModel.h"

#include <array>

#include "core/ExtendedRows.h"
#include "core/ListOrder.h"
#include "core/RowIdentity.h"
#include "gui/util/QtText.h"

namespace tarvex {

namespace {

constexpr int kProtocolColumn = 2;

// Stops the build if the header list and the base column count disagree.
static_assert(std::size(kColumnHeaders) == ConnectionModel::kColumnCount);

// Only the protocol column is centred horizontally. Every cell and header is centred vertically.
QVariant Alignment(int column) {
    const Qt::Alignment horizontal = column == kProtocolColumn ? Qt::AlignHCenter : Qt::AlignLeft;
    return static_cast<int>(horizontal | Qt::AlignVCenter);
}

std::string_view ColumnText(const ConnectionRow& row, int column) {
    switch (column) {
        case 0:
            return row.remote;
        case 1:
            return row.local;
        case 2:
            return ProtocolText(row.protocol);
        // data() only passes 0 to kColumnCount-1 here, so this branch is column 3.
        default:
            return row.StateText();
    }
}

// Turns core's SortValue into what the sort proxy reads back. A number becomes qulonglong, a
// string becomes a QByteArray keeping every byte, and anything else becomes an invalid QVariant.
QVariant ToVariant(const SortValue& value) {
    if (const auto* number = std::get_if<uint64_t>(&value)) return qulonglong{*number};
    if (const auto* bytes = std::get_if<std::string>(&value)) {
        return QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size()));
    }
    return {};
}

}  // namespace

ConnectionModel::ConnectionModel(QObject* parent) : QAbstractTableModel(parent) {}

void ConnectionModel::ShowRows(const ConnectionList& rows) {
    beginResetModel();
    rows_ = &rows;
    // With no tracker, ChangeOf gives None and ListRow gives the row number unchanged.
    tracker_ = nullptr;
    count_ = static_cast<int>(rows.size());
    endResetModel();
}

void ConnectionModel::ShowTrackedRows(const ChangeTracker& tracker) {
    beginResetModel();
    rows_ = &tracker.Rows();
    // From here on, row numbers are the tracker's and ListRow translates them through it.
    tracker_ = &tracker;
    count_ = static_cast<int>(rows_->size());
    endResetModel();
}

void ConnectionModel::Clear() {
    beginResetModel();
    rows_ = nullptr;
    tracker_ = nullptr;
    count_ = 0;
    endResetModel();
}

const ConnectionRow* ConnectionModel::RowAt(int row) const {
    // The list is core's: a row it has already dropped is never read.
    if (!rows_ || row < 0 || row >= count_ || static_cast<std::size_t>(row) >= rows_->size()) {
        return nullptr;
    }
    return &(*rows_)[static_cast<std::size_t>(row)];
}

std::string_view ConnectionModel::Column0Text(int row) const {
    const ConnectionRow* r = RowAt(row);
    return r ? std::string_view(r->remote) : std::string_view();
}

int ConnectionModel::ListRow(int row) const {
    if (!RowAt(row)) return -1;
    // Without a tracker a row is its own list index. With one, the tracker's ListIndexOf does the
    // mapping.
    return tracker_ ? tracker_->ListIndexOf(static_cast<std::size_t>(row)) : row;
}

RowChange ConnectionModel::ChangeOf(int row) const {
    if (!tracker_ || !RowAt(row)) return RowChange::None;
    return tracker_->ChangeOf(static_cast<std::size_t>(row));
}

Qt::ItemFlags ConnectionModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // A departed row is only a reminder: it is drawn disabled and cannot be chosen.
    if (ChangeOf(index.row()) == RowChange::Departed) return Qt::ItemNeverHasChildren;
    return QAbstractTableModel::flags(index);
}

int ConnectionModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count_;
}

int ConnectionModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_;
}

QVariant ConnectionModel::data(const QModelIndex& index, int role) const {
    // The check is against columns_, so the extended columns pass only while they are switched on.
    if (!index.isValid() || index.column() < 0 || index.column() >= columns_) return {};
    // Alignment is answered before the row lookup, so it is given even for a row that no longer
    // exists.
    if (role == Qt::TextAlignmentRole) return Alignment(index.column());
    const ConnectionRow* row = RowAt(index.row());
    if (!row) return {};
    switch (role) {
        case Qt::DisplayRole:
            // Extended cells are computed against the current time, so they can change between
            // calls. ExtendedValuesChanged makes views read them again.
            if (index.column() >= kColumnCount) {
                return ShownQString(ExtendedColumnText(*row, index.column(), NowMs()));
            }
            // Host and process names come from outside: what a screen reader reads too.
            return ShownQString(ColumnText(*row, index.column()));
        case SortRole:
            if (index.column() >= kColumnCount) {
                return ToVariant(ExtendedColumnSortValue(*row, index.column(), NowMs()));
            }
            return ToVariant(BaseColumnSortValue(*row, index.column()));
        case IdentityRole:
            // The list view compares this key to find the same connection after a rebuild.
            return ToVariant(IdentityKey(*row));
        case ChangeRole:
            return static_cast<int>(ChangeOf(index.row()));
        default:
            return {};
    }
}

// nowMs is stored even when the column count stays the same, so the clock can be replaced while
// the columns are on.
void ConnectionModel::SetExtendedColumns(bool on, std::function<int64_t()> nowMs) {
    const int columns = on ? column::kExtendedCount : kColumnCount;
    nowMs_ = std::move(nowMs);
    if (columns == columns_) return;
    if (columns > columns_) {
        // Going from 4 to N columns inserts sections 4 to N-1. columns_ changes between begin and
        // end, as Qt requires.
        beginInsertColumns({}, columns_, columns - 1);
        columns_ = columns;
        endInsertColumns();
    } else {
        // This mirrors the insert: going from N columns back to 4 removes sections 4 to N-1.
        beginRemoveColumns({}, columns, columns_ - 1);
        columns_ = columns;
        endRemoveColumns();
    }
}

void ConnectionModel::ExtendedValuesChanged() {
    // There is nothing to report without extended columns or rows. The range covers only the
    // extended columns of every row, for the display and sort roles.
    if (columns_ <= kColumnCount || count_ == 0) return;
    emit dataChanged(index(0, kColumnCount), index(count_ - 1, columns_ - 1),
                     {Qt::DisplayRole, SortRole});
}

// Without a clock the time is 0.
int64_t ConnectionModel::NowMs() const { return nowMs_ ? nowMs_() : 0; }

QVariant ConnectionModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_) return {};
    if (role == Qt::DisplayRole) return QString::fromUtf8(ColumnHeader(section));
    if (role == Qt::TextAlignmentRole) return Alignment(section);
    return {};
}

}  // namespace tarvex

#include "gui/dialogs/HistoryModel.h"

#include <QDateTime>

namespace tarvex {

namespace {

// Times as the user's clock shows them, to the second.
std::string TimeText(int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        .toStdString();
}

}  // namespace

void HistoryModel::SetRows(std::vector<history::StoredRow> rows, const SettingsRecord& settings) {
    beginResetModel();
    rows_.clear();
    rows_.reserve(rows.size());
    for (history::StoredRow& stored : rows) {
        Row row{std::move(stored), {}};
        row.texts.reserve(history::column::Count);
        for (int c = 0; c < history::column::FirstSeen; ++c) {
            row.texts.push_back(history::HistoryColumnText(row.stored.sighting, c, settings));
        }
        row.texts.push_back(TimeText(row.stored.sighting.firstSeenMs));
        row.texts.push_back(TimeText(row.stored.sighting.lastSeenMs));
        rows_.push_back(std::move(row));
    }
    endResetModel();
}

const std::vector<std::string>& HistoryModel::Texts(int row) const {
    return rows_[static_cast<std::size_t>(row)].texts;
}

int HistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int HistoryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : history::column::Count;
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    const history::Sighting& s = row.stored.sighting;
    const int column = index.column();
    if (role == Qt::DisplayRole) {
        return QString::fromStdString(row.texts[static_cast<std::size_t>(column)]);
    }
    if (role == Qt::TextAlignmentRole &&
        (column == history::column::Sent || column == history::column::Received)) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (role != kSortRole) return {};
    switch (column) {
        case history::column::Sent:
            return s.hasCounters ? QVariant::fromValue<qulonglong>(s.bytesSent) : QVariant(-1);
        case history::column::Received:
            return s.hasCounters ? QVariant::fromValue<qulonglong>(s.bytesReceived) : QVariant(-1);
        case history::column::FirstSeen:
            return QVariant::fromValue<qlonglong>(s.firstSeenMs);
        case history::column::LastSeen:
            return QVariant::fromValue<qlonglong>(s.lastSeenMs);
        default:
            return QString::fromStdString(row.texts[static_cast<std::size_t>(column)]);
    }
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return QString::fromUtf8(history::HistoryHeader(section));
}

HistoryFilterModel::HistoryFilterModel(QObject* parent) : QSortFilterProxyModel(parent) {
    setSortRole(HistoryModel::kSortRole);
    setSortLocaleAware(true);
}

void HistoryFilterModel::SetQuickFilter(const QString& text) {
    filter_ = text.toStdString();
    invalidateFilter();
}

bool HistoryFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    const auto* model = static_cast<const HistoryModel*>(sourceModel());
    return history::PassesQuickFilter(model->Texts(sourceRow), filter_);
}

}  // namespace tarvex

#include "gui/dialogs/HistoryModel.h"

#include <QDateTime>

#include "gui/util/QtText.h"

namespace tarvex {

namespace {

// Times as the user's clock shows them, to the second.
std::string TimeText(int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        .toStdString();
}

// Qt knows the case of every alphabet; the filter's rule in core compares bytes.
std::string Folded(const std::string& text) {
    return QString::fromStdString(text).toCaseFolded().toStdString();
}

}  // namespace

std::vector<HistoryRow> HistoryRowsOf(std::vector<history::StoredRow> rows,
                                      const SettingsRecord& settings) {
    std::vector<HistoryRow> out;
    out.reserve(rows.size());
    for (history::StoredRow& stored : rows) {
        HistoryRow row{std::move(stored), {}, {}};
        const history::Sighting& s = row.stored.sighting;
        row.texts.reserve(history::column::Count);
        for (int c = 0; c < history::column::FirstSeen; ++c) {
            row.texts.push_back(history::HistoryColumnText(s, c, settings));
        }
        row.texts.push_back(TimeText(s.firstSeenMs));
        row.texts.push_back(TimeText(s.lastSeenMs));
        row.folded.reserve(row.texts.size());
        for (const std::string& text : row.texts) row.folded.push_back(Folded(text));
        out.push_back(std::move(row));
    }
    return out;
}

void HistoryModel::SetRows(std::vector<HistoryRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int HistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int HistoryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : history::column::Count;
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const HistoryRow& row = rows_[static_cast<std::size_t>(index.row())];
    const history::Sighting& s = row.stored.sighting;
    const int column = index.column();
    if (role == Qt::DisplayRole) {
        // Stored names and programs came from outside.
        return ShownQString(row.texts[static_cast<std::size_t>(column)]);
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
    filter_ = text.toCaseFolded().toStdString();
    invalidateFilter();
}

std::vector<history::ShownRow> HistoryFilterModel::ShownRows() const {
    std::vector<history::ShownRow> shown;
    shown.reserve(static_cast<std::size_t>(rowCount()));
    for (int r = 0; r < rowCount(); ++r) {
        const HistoryRow& row = Source().Row(mapToSource(index(r, 0)).row());
        shown.push_back({&row.stored.sighting, &row.texts});
    }
    return shown;
}

bool HistoryFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    return history::PassesQuickFilter(Source().Row(sourceRow).folded, filter_);
}

const HistoryModel& HistoryFilterModel::Source() const {
    return *static_cast<const HistoryModel*>(sourceModel());
}

}  // namespace tarvex

#pragma once
// The history window's table: stored rows with their texts made once, sort values beside
// them, and the quick filter between the model and the view.

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <string>
#include <vector>

#include "core/History.h"
#include "core/HistoryExport.h"
#include "core/HistoryTable.h"
#include "core/SettingsRecord.h"

namespace tarvex {

// A stored row with the texts the window shows and the same texts case-folded for the filter.
struct HistoryRow {
    history::StoredRow stored;
    std::vector<std::string> texts;   // one per column
    std::vector<std::string> folded;  // `texts` case-folded, Cyrillic as well as Latin
};

// The rows' texts under `settings`; plain values, so a reading thread makes them, not the UI.
std::vector<HistoryRow> HistoryRowsOf(std::vector<history::StoredRow> rows,
                                      const SettingsRecord& settings);

class HistoryModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    // What a column sorts by.
    static constexpr int kSortRole = Qt::UserRole + 1;

    explicit HistoryModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // Replaces every row in one reset.
    void SetRows(std::vector<HistoryRow> rows);
    const HistoryRow& Row(int row) const { return rows_[static_cast<std::size_t>(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    std::vector<HistoryRow> rows_;
};

class HistoryFilterModel : public QSortFilterProxyModel {
    Q_OBJECT

  public:
    explicit HistoryFilterModel(QObject* parent = nullptr);
    void SetQuickFilter(const QString& text);
    // The rows shown, in the order shown.
    std::vector<history::ShownRow> ShownRows() const;

  protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

  private:
    const HistoryModel& Source() const;
    std::string filter_;  // case-folded
};

}  // namespace tarvex

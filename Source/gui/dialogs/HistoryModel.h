#pragma once
// The history window's table: stored rows with their texts made once, sort values beside
// them, and the quick filter between the model and the view.

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <array>
#include <string>
#include <vector>

#include "core/History.h"
#include "core/HistoryTable.h"
#include "core/SettingsRecord.h"

namespace tarvex {

class HistoryModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    // What a column sorts by.
    static constexpr int kSortRole = Qt::UserRole + 1;

    explicit HistoryModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // Replaces every row in one reset.
    void SetRows(std::vector<history::StoredRow> rows, const SettingsRecord& settings);
    // The texts of row `row`, columns in order, as the filter sees them.
    const std::vector<std::string>& Texts(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    struct Row {
        history::StoredRow stored;
        std::vector<std::string> texts;  // one per column
    };
    std::vector<Row> rows_;
};

class HistoryFilterModel : public QSortFilterProxyModel {
    Q_OBJECT

  public:
    explicit HistoryFilterModel(QObject* parent = nullptr);
    void SetQuickFilter(const QString& text);

  protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

  private:
    std::string filter_;
};

}  // namespace tarvex

#pragma once
// The history window's table: the rows read so far, their texts made as they are drawn. The
// rows come a page at a time, sorted and filtered by the read; the model asks for the next page
// when the view scrolls near its end, and passes a click on a header on to the read.

#include <QAbstractTableModel>
#include <vector>

#include "core/History.h"
#include "core/SettingsRecord.h"

namespace tarvex {

class HistoryModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit HistoryModel(const SettingsRecord& settings, QObject* parent = nullptr)
        : QAbstractTableModel(parent), settings_(settings) {}

    // Drops every row; no more are asked for until SetMore.
    void Clear();
    // Adds a page at the end.
    void Append(std::vector<history::StoredRow> rows);
    // Whether the read has rows left that the view may ask for.
    void SetMore(bool more);
    const history::StoredRow& Row(int row) const { return rows_[static_cast<std::size_t>(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    void sort(int column, Qt::SortOrder order) override;

  signals:
    // The view wants the next page.
    void MoreWanted();
    // A header was clicked: the read starts again in this order.
    void SortWanted(int column, Qt::SortOrder order);

  private:
    const SettingsRecord settings_;
    std::vector<history::StoredRow> rows_;
    bool more_ = false;
    bool asked_ = false;  // a page is on its way
};

}  // namespace tarvex

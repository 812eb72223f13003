#pragma once
// Between the connection model and the view: the extended list's order and its quick filter.
// With no sort column and no filter text it passes every row through in the model's order.

#include <QSortFilterProxyModel>
#include <QString>
#include <vector>

namespace tarvex {

class ConnectionSortFilter : public QSortFilterProxyModel {
    Q_OBJECT

  public:
    explicit ConnectionSortFilter(QObject* parent = nullptr);

    // Rows whose shown text contains `text` in any shown column, whatever its case; empty:
    // every row.
    void SetQuickFilter(const QString& text);
    const QString& QuickFilter() const { return quickFilter_; }
    // Columns the quick filter does not look at, because the user hid them.
    void SetHiddenColumns(std::vector<bool> hidden);

  protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

  private:
    bool ColumnHidden(int column) const;

    QString quickFilter_;
    std::vector<bool> hidden_;
};

}  // namespace tarvex

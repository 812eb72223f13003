#pragma once
// The list's rows as a table model. The rows stay core's: the model keeps a pointer to them
// and makes each text only when the view asks for it.

#include <QAbstractTableModel>
#include <cstdint>
#include <functional>
#include <string_view>

#include "core/ChangeTracker.h"
#include "core/ConnectionRows.h"

namespace tarvex {

class ConnectionModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    // The columns the list always has; the extended view adds its own after them.
    static constexpr int kColumnCount = 4;

    // What the extended list orders, finds and marks rows by.
    enum Role : int {
        // The cell's value to sort by: none (invalid), a number (qulonglong) or bytes
        // compared one by one (QByteArray).
        SortRole = Qt::UserRole + 1,
        // The row's connection as a byte key (QByteArray), the same across rebuilds.
        IdentityRole,
        // RowChange as an int.
        ChangeRole,
    };

    explicit ConnectionModel(QObject* parent = nullptr);

    // The model now shows `rows`, which must stay valid until the next ShowRows or Clear.
    void ShowRows(const ConnectionList& rows);
    // The model now shows the tracker's rows with their marks; the tracker must not change
    // until the next ShowRows, ShowTrackedRows or Clear.
    void ShowTrackedRows(const ChangeTracker& tracker);
    void Clear();

    // Column-0 text of `row`; empty for a row that does not exist.
    std::string_view Column0Text(int row) const;
    // Index of `row` in the list core built; -1 for a departed row or no row.
    int ListRow(int row) const;
    RowChange ChangeOf(int row) const;

    // The extended view's columns after the fourth, shown or not; `nowMs` is the clock their
    // time listed is measured on.
    void SetExtendedColumns(bool on, std::function<int64_t()> nowMs = {});
    bool ExtendedColumns() const { return columns_ > kColumnCount; }
    // The extended columns' values changed, the rows stayed.
    void ExtendedValuesChanged();
    // The row as core built it; nullptr for a row that does not exist.
    const ConnectionRow* Row(int row) const { return RowAt(row); }

    Qt::ItemFlags flags(const QModelIndex& index) const override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    const ConnectionRow* RowAt(int row) const;
    int64_t NowMs() const;

    const ConnectionList* rows_ = nullptr;
    const ChangeTracker* tracker_ = nullptr;
    // The count told to the view at the last reset; the rows may only change with a reset.
    int count_ = 0;
    int columns_ = kColumnCount;
    std::function<int64_t()> nowMs_;
};

}  // namespace tarvex

#pragma once
// The list's rows as a table model. The rows stay core's: the model keeps a pointer to them
// and makes each text only when the view asks for it.

#include <QAbstractTableModel>
#include <string_view>

#include "core/ConnectionRows.h"

namespace tarvex {

class ConnectionModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    static constexpr int kColumnCount = 4;

    explicit ConnectionModel(QObject* parent = nullptr);

    // The model now shows `rows`, which must stay valid until the next ShowRows or Clear.
    void ShowRows(const ConnectionList& rows);
    void Clear();

    // Column-0 text of `row`; empty for a row that does not exist.
    std::string_view Column0Text(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    const ConnectionRow* RowAt(int row) const;

    const ConnectionList* rows_ = nullptr;
    // The count told to the view at the last reset; the rows may only change with a reset.
    int count_ = 0;
};

}  // namespace tarvex

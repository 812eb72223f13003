#pragma once
// The connection list (control 720): report style, one selected row at a time.

#include <QTableView>
#include <functional>

#include "core/ConnectionRows.h"

namespace tarvex {

class ConnectionModel;

class ConnectionListView : public QTableView {
    Q_OBJECT

  public:
    explicit ConnectionListView(QWidget* parent = nullptr);

    // The model this view shows; owned by the view.
    ConnectionModel& Model() const { return *model_; }

    // Shows `rows` in one reset: the selection is cleared, the scroll position kept.
    void ShowRows(const ConnectionList& rows);
    void ClearRows();

    // The row at the top of the viewport, -1 when none; and the row to put there, as far as
    // the list can scroll (the horizontal position stays).
    int TopRow() const;
    void SetTopRow(int row);

    // Rows in the selected state, from the top.
    int SelectedCount() const;
    int FirstSelectedRow() const;

    // Called after every size change of the list, once its viewport has its new size.
    std::function<void()> onResized;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    ConnectionModel* model_;
};

}  // namespace tarvex

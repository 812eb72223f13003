#pragma once
// The connection list (control 720): report style, one selected row at a time.
//
// With the extended view on it also sorts by a clicked column, keeps the selected connection
// across rebuilds, narrows the rows to a quick filter, marks rows that appeared or went, and
// lets the user hide columns. With it off it shows core's rows exactly as core built them.

#include <QByteArray>
#include <QTableView>
#include <functional>
#include <vector>

#include "core/ChangeTracker.h"
#include "core/ConnectionRows.h"
#include "core/ExtendedSettings.h"
#include "core/ListOrder.h"

namespace tarvex {

class ConnectionModel;
class ConnectionSortFilter;

class ConnectionListView : public QTableView {
    Q_OBJECT

  public:
    explicit ConnectionListView(QWidget* parent = nullptr);

    // The model this view shows; owned by the view.
    ConnectionModel& Model() const { return *model_; }
    // What sits between the model and the view: the view's own model().
    ConnectionSortFilter& SortFilter() const { return *sortFilter_; }

    // Shows `rows` in one reset: the selection is cleared (extended: kept on the same
    // connection), the scroll position kept.
    void ShowRows(const ConnectionList& rows);
    void ClearRows();

    // The row at the top of the viewport as an index into the list last given to ShowRows
    // (-1: none); and the row of that list to put there, as far as the list can scroll (the
    // horizontal position stays).
    int TopRow() const;
    void SetTopRow(int listRow);

    // Rows in the selected state, and the first of them from the top as an index into the
    // list last given to ShowRows (-1: none).
    int SelectedCount() const;
    int FirstSelectedRow() const;
    // The index into the list last given to ShowRows of a row as the view shows it; -1 for a
    // departed row or none.
    int ListRow(int viewRow) const;
    // The rows of the list last given to ShowRows that the viewport shows now, departed rows
    // left out.
    std::vector<const ConnectionRow*> RowsOnScreen() const;
    // Column-0 text of an index into the list last given to ShowRows.
    std::string_view ListedColumn0Text(int listRow) const;

    // The extended view's list behaviour on or off. Off: every column shown, the kernel's
    // order, no filter, no marks.
    void SetExtendedView(bool on);
    bool ExtendedView() const { return extended_; }

    // A refresh of the list is under way: rebuilds until RefreshDone mark what changed.
    // RefreshDone(true) also counts one refresh for the marks' age.
    void RefreshStarting();
    void RefreshDone(bool counted);

    // The order: a column and direction, or column -1 for the kernel's order.
    void SetSort(SortState sort);
    SortState Sort() const { return sort_; }
    void SetQuickFilter(const QString& text);
    // Hidden columns by number; one column always stays shown.
    void SetHiddenColumns(const std::vector<int>& columns);
    std::vector<int> HiddenColumns() const;
    // The order and the hidden columns from the extended view's settings, and back.
    void ApplyLayout(const ExtendedSettings& settings);
    void StoreLayout(ExtendedSettings& settings) const;
    // A column's width for the settings record: the width it had when it was hidden.
    int RecordedColumnWidth(int column) const;
    // Sets a column's width, or the width it comes back with while it is hidden.
    void SetRecordedColumnWidth(int column, int width);

    // Called after every size change of the list, once its viewport has its new size.
    std::function<void()> onResized;
    // Called when the user changed the order or the hidden columns.
    std::function<void()> onLayoutChanged;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void ShowTracked();
    void ShowTracked(const QByteArray& selected);
    void OnHeaderClicked(int column);
    void ShowHeaderMenu(const QPoint& position);
    void ApplySort();
    void SetColumnShown(int column, bool shown);
    QByteArray SelectedIdentity() const;
    void SelectIdentity(const QByteArray& identity);

    ConnectionModel* model_;
    ConnectionSortFilter* sortFilter_;
    const ConnectionList* listed_ = nullptr;
    ChangeTracker tracker_;
    bool extended_ = false;
    bool refreshing_ = false;
    SortState sort_;
    std::vector<bool> hidden_;
    std::vector<int> hiddenWidth_;
};

}  // namespace tarvex

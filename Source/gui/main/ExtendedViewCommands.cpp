// The extended view: its toggle in the "Вид" menu and on the toolbar, its settings file, and
// the export of the list as CSV or JSON.
#include <QAction>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <span>

#include "core/Commands.h"
#include "core/Export.h"
#include "core/ExtendedRows.h"
#include "core/Status.h"
#include "gui/dialogs/DialogHost.h"
#include "gui/dialogs/ExportFileDialog.h"
#include "gui/extended/ExtendedSettingsStore.h"
#include "gui/history/HistoryService.h"
#include "gui/list/ConnectionListView.h"
#include "gui/list/ConnectionModel.h"
#include "gui/list/ConnectionSortFilter.h"
#include "gui/list/QuickFilterField.h"
#include "gui/main/MainWindow.h"
#include "gui/main/MenuBuilder.h"
#include "gui/util/QtText.h"

namespace tarvex {

namespace {

constexpr const char* kToggleText = "Расширенный вид";
// How long the list rests from scrolling before the rows on screen are read for.
constexpr int kCountersOnScreenRestMs = 100;

// The menu of the bar that holds `command`.
QMenu* MenuHolding(QMenuBar& bar, int command) {
    // Menus are searched in bar order, and the first one holding the command wins. Null means no
    // menu holds it, and callers then add nothing there.
    for (QAction* top : bar.actions()) {
        if (top->menu() && FindCommandAction(*top->menu(), command)) return top->menu();
    }
    return nullptr;
}

}  // namespace

// The menu bar is searched as it stands now. If no menu holds cmd::ViewAll, the toggle joins no
// menu and is reachable only through AddExtendedToggle on a toolbar.
void MainWindow::CreateExtendedActions() {
    extendedAction_ = new QAction(QIcon(QStringLiteral(":/icons/extended.svg")),
                                  QString::fromUtf8(kToggleText), this);
    extendedAction_->setObjectName(QStringLiteral("extended view"));
    extendedAction_->setCheckable(true);
    extendedAction_->setToolTip(QString::fromUtf8(kToggleText));
    connect(extendedAction_, &QAction::toggled, this, &MainWindow::OnExtendedViewToggled);
    if (QMenu* view = MenuHolding(*menuBar(), cmd::ViewAll)) {
        view->addSeparator();
        view->addAction(extendedAction_);
    }

    exportCsvAction_ = new QAction(QString::fromUtf8(export_text::kCsvCommand), this);
    exportCsvAction_->setObjectName(QStringLiteral("export csv"));
    exportJsonAction_ = new QAction(QString::fromUtf8(export_text::kJsonCommand), this);
    exportJsonAction_->setObjectName(QStringLiteral("export json"));
    connect(exportCsvAction_, &QAction::triggered, this, [this] { ExportList(false); });
    connect(exportJsonAction_, &QAction::triggered, this, [this] { ExportList(true); });
    // Beside the snapshot, and there only while the extended view is on.
    if (QMenu* file = MenuHolding(*menuBar(), cmd::Snapshot)) {
        const QList<QAction*> items = file->actions();
        const auto snapshot = FindCommandAction(*file, cmd::Snapshot);
        // The export items go right after the snapshot item. If the snapshot is the menu's last
        // item, before stays null and insertAction appends them at the end.
        const qsizetype at = items.indexOf(snapshot);
        QAction* before = at >= 0 && at + 1 < items.size() ? items[at + 1] : nullptr;
        file->insertAction(before, exportCsvAction_);
        file->insertAction(before, exportJsonAction_);
    }
    // They stay hidden until ApplyExtendedView turns the view on.
    exportCsvAction_->setVisible(false);
    exportJsonAction_->setVisible(false);
}

// Next to the refresh button; a toolbar made anew gets it again.
void MainWindow::AddExtendedToggle(QToolBar& toolbar) {
    // Nothing is added while the toggle action has not been created.
    if (!extendedAction_) return;
    const QList<QAction*> buttons = toolbar.actions();
    QAction* before = nullptr;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        // If Refresh is the last button or there is none, before stays null and the toggle is
        // appended at the end of the toolbar.
        if (buttons[i]->data().toInt() == cmd::Refresh && i + 1 < buttons.size()) {
            before = buttons[i + 1];
        }
    }
    toolbar.insertAction(before, extendedAction_);
    if (QWidget* button = toolbar.widgetForAction(extendedAction_)) {
        // Screen readers get the tooltip text as the button's name.
        button->setAccessibleName(extendedAction_->toolTip());
    }
}

void MainWindow::Init_ExtendedView() {
    // An empty path means none was given, and the file beside the program's settings place is
    // used.
    if (extendedSettingsFile.isEmpty()) {
        extendedSettingsFile = ExtendedSettingsFileBeside(ToQString(platform_.SettingsPlace()));
    }
    extendedSettings_ = LoadExtendedSettings(extendedSettingsFile);
    // Hidden columns and the sort column feed ExtendedReadOf, so each layout change is saved and
    // the read plan is worked out again.
    list_->onLayoutChanged = [this] {
        list_->StoreLayout(extendedSettings_);
        SaveExtendedSettings(extendedSettingsFile, extendedSettings_);
        UpdateExtendedRead();
    };
    connect(quickFilter_, &QLineEdit::textChanged, this, &MainWindow::UpdateExtendedRead);
    // Every scroll or row change restarts this single-shot timer. A fast scroll therefore leads to
    // one AskCountersOnScreen, 100 ms after the list comes to rest, not one per step.
    countersOnScreenTimer_ = new QTimer(this);
    countersOnScreenTimer_->setSingleShot(true);
    countersOnScreenTimer_->setInterval(kCountersOnScreenRestMs);
    connect(countersOnScreenTimer_, &QTimer::timeout, this, &MainWindow::AskCountersOnScreen);
    const auto rowsMoved = [this] { RowsOnScreenMoved(); };
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, rowsMoved);
    // These are the view's own model's signals, so rows filtered or re-sorted away count as moved
    // too.
    const QAbstractItemModel* shown = list_->model();
    connect(shown, &QAbstractItemModel::modelReset, this, rowsMoved);
    connect(shown, &QAbstractItemModel::layoutChanged, this, rowsMoved);
    connect(shown, &QAbstractItemModel::rowsInserted, this, rowsMoved);
    connect(shown, &QAbstractItemModel::rowsRemoved, this, rowsMoved);
    if (!extendedSettings_.enabled) return;
    // The blocker keeps toggled from reaching OnExtendedViewToggled, which would save the settings
    // again and run a refresh. The view is applied directly instead.
    const QSignalBlocker quiet(extendedAction_);
    extendedAction_->setChecked(true);
    ApplyExtendedView(true);
}

// Hidden columns cost no reading, and counters only the rows on screen unless the list is
// sorted or filtered by them or the history records them.
void MainWindow::UpdateExtendedRead() {
    // While the view is off, nothing is asked. ApplyExtendedView has already told the monitor.
    if (!extendedAction_ || !extendedAction_->isChecked()) return;
    // This is read before SetExtended, so a change from on-screen counters to every row's counters
    // can be noticed.
    const bool everyBefore = monitor_->ExtendedReadPlan().options.tcpCounters;
    ExtendedListState state;
    state.hiddenColumns = list_->HiddenColumns();
    state.history = history_ && history_->Settings().enabled;
    state.sortColumn = list_->Sort().column;
    state.quickFilter = !quickFilter_->text().isEmpty();
    const ExtendedRead read = ExtendedReadOf(state);
    monitor_->SetExtended(true, read);
    // The order and the filter take every row's counters now, not at the next tick.
    if (read.options.tcpCounters && !everyBefore) {
        monitor_->ReadCounters(ConnectionMonitor::CounterRows::Listed);
    } else if (read.countersOnScreen) {
        RowsOnScreenMoved();
    }
}

void MainWindow::RowsOnScreenMoved() {
    // Calling start on a running single-shot timer restarts its interval.
    if (countersOnScreenTimer_) countersOnScreenTimer_->start();
}

void MainWindow::AskCountersOnScreen() {
    // The timer may fire after the view was turned off or the plan moved to all rows. In either
    // case nothing is asked.
    if (!monitor_->Extended() || !monitor_->ExtendedReadPlan().countersOnScreen) return;
    // Only a row on screen that lacks counters causes a read, so resting on rows already read
    // costs nothing.
    if (CountersMissing(list_->RowsOnScreen())) {
        monitor_->ReadCounters(ConnectionMonitor::CounterRows::OnScreen);
    }
}

std::vector<const ConnectionRow*> MainWindow::RowsOnScreen() const {
    if (!list_) return {};
    return list_->RowsOnScreen();
}

void MainWindow::ApplyExtendedView(bool on) {
    ConnectionMonitor& monitor = *monitor_;
    // The monitor is switched before the model and the view, so UpdateExtendedRead sees the new
    // mode.
    monitor.SetExtended(on);
    UpdateExtendedRead();
    ConnectionModel& model = list_->Model();
    if (on) {
        model.SetExtendedColumns(true, [&monitor] { return monitor.NowMs(); });
        // The columns exist before the saved layout is applied to them.
        list_->ApplyLayout(extendedSettings_);
        SetExtendedView(true);
    } else {
        // The extended columns' widths are kept before the columns go.
        list_->StoreLayout(extendedSettings_);
        // Turning off is the reverse: the widths are stored, the view is switched, and then the
        // columns are dropped.
        SetExtendedView(false);
        model.SetExtendedColumns(false);
    }
    exportCsvAction_->setVisible(on);
    exportJsonAction_->setVisible(on);
}

void MainWindow::SaveExtendedLayout() {
    // The stored layout belongs to the extended columns, so it is saved only while they are shown.
    if (!list_ || !monitor_->Extended()) return;
    list_->StoreLayout(extendedSettings_);
    SaveExtendedSettings(extendedSettingsFile, extendedSettings_);
}

void MainWindow::OnExtendedViewToggled(bool on) {
    // When the monitor is already in the asked mode, a repeated signal neither reapplies, saves
    // nor refreshes.
    if (!list_ || on == monitor_->Extended()) return;
    ApplyExtendedView(on);
    extendedSettings_.enabled = on;
    SaveExtendedSettings(extendedSettingsFile, extendedSettings_);
    // The refresh command runs after the switch, with the new read plan in place.
    monitor_->OnRefreshCommand();
}

void MainWindow::RowValuesChanged() {
    if (list_) list_->Model().ExtendedValuesChanged();
}

std::optional<QString> MainWindow::AskExportPath(bool json) {
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("export"));
    SetUpExportDialog(dialog, json);
    // Anything but Accepted, such as a cancel, gives no path and no export.
    if (dialogs_->RunBuilt(dialog) != QDialog::Accepted) return std::nullopt;
    return ChosenExportFile(dialog);
}

// The rows as the list shows them (its order and quick filter; departed rows are no longer
// listed) and its shown columns in their order on screen.
void MainWindow::ExportList(bool json) {
    const std::optional<QString> path = AskExportPath(json);
    if (!path) return;
    // Rows off screen may hold counters of an earlier tick, or none: all are read first.
    if (monitor_->ExtendedReadPlan().countersOnScreen) {
        // The write waits in the callback until every listed row has been read. The path is copied
        // into the lambda, because the optional ends with this call.
        monitor_->ReadCounters(ConnectionMonitor::CounterRows::Listed,
                               [this, file = *path, json] { WriteExport(file, json); });
        return;
    }
    WriteExport(*path, json);
}

void MainWindow::WriteExport(const QString& path, bool json) {
    const ConnectionModel& model = list_->Model();
    const QAbstractItemModel* shown = list_->model();
    ConnectionList rows;
    for (int r = 0; r < shown->rowCount(); ++r) {
        // Each shown row is mapped back through the sort filter to the model's row. Rows the model
        // no longer has (null) or marks Departed are left out.
        const int source = list_->SortFilter().mapToSource(shown->index(r, 0)).row();
        const ConnectionRow* row = model.Row(source);
        if (row && model.ChangeOf(source) != RowChange::Departed) rows.push_back(*row);
    }
    std::vector<int> columns;
    const QHeaderView* header = list_->horizontalHeader();
    // The loop walks visual positions, so dragged columns are written in their screen order, and
    // hidden sections are skipped.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (!header->isSectionHidden(column)) columns.push_back(column);
    }
    // A single NowMs is taken, so every row's time values refer to the same moment.
    const ExportTable table = ExportTableOf(rows, columns, monitor_->NowMs());
    const std::string text = json ? JsonText(table) : CsvText(table);
    const std::string file = path.toStdString();
    const int error = platform_.ReplaceFile(file, std::as_bytes(std::span(text)));
    // ReplaceFile gives 0 on success. Any other number is shown in the status bar with its
    // platform text.
    if (error != 0) {
        ShowStatus(*this, 1, StatusIconError, export_text::kNotWritten, file.c_str(),
                   platform_.ErrorText(error).c_str());
        return;
    }
    // The count reported is the number of rows actually written.
    ShowStatus(*this, 1, StatusIconDone, export_text::kWrote, static_cast<int>(rows.size()),
               file.c_str());
}

}  // namespace tarvex

// The main window's construction steps, in their order, and its layout.

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QShortcut>
#include <QToolBar>

#include "core/Commands.h"
#include "core/Controls.h"
#include "core/Layout.h"
#include "core/Status.h"
#include "core/Texts.h"
#include "gui/history/HistoryService.h"
#include "gui/list/ConnectionListView.h"
#include "gui/list/ConnectionModel.h"
#include "gui/list/QuickFilterField.h"
#include "gui/main/CommandActions.h"
#include "gui/main/MainWindow.h"
#include "gui/main/MenuBuilder.h"
#include "gui/main/StatusBar.h"
#include "gui/main/Toolbar.h"
#include "gui/util/QtText.h"

namespace tarvex {

namespace {

constexpr char16_t kCyrillicZhe = u'Ж';
// The list's first size, until the first layout gives it its place.
constexpr int kInitialListWidth = 380;
constexpr int kInitialListHeight = 126;

}  // namespace

// The order matters. Init_LV makes list_ and quickFilter_, which Init_ExtendedView uses. The
// layout runs once the quick filter may be shown. The first refresh tick runs between
// BeginConstruction and EndConstruction.
void MainWindow::Construct() {
    Init_FontCheck();
    // A stop request answered inside the warning box has ended the run already.
    if (exited_) return;
    lookups_->PendingLookups_Create();
    cache_.Init();
    // Any value other than 1 leaves toolbar_ null, and LayoutMainWindow then skips it.
    if (settings_.toolbarShown == 1) Init_Toolbar();
    Init_Statuswindow();
    monitor_->InitTimers();
    Init_LV();
    Init_History();
    Init_ExtendedView();
    LayoutMainWindow();
    monitor_->ResetRunCounters();
    monitor_->BeginConstruction(outcome_);
    monitor_->RefreshTick();
    monitor_->EndConstruction();
    Init_MenuStates();
    TrayIcon(0);
    if (settings_.alwaysOnTop != 0) setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

// The labels are Cyrillic: warn when the font cannot show them.
void MainWindow::Init_FontCheck() {
    const QFontMetrics metrics(QApplication::font());
    // inFont tells whether the application font has a glyph for the letter. When it does, no
    // warning is shown.
    if (metrics.inFont(QChar(kCyrillicZhe))) return;
    ShowWarning(*this, platform_, settings_.refreshInterval,
                std::string(kMissingFontWarning) + kSystemMakerAddress + ".\n");
}

void MainWindow::Init_Toolbar() {
    // reset deletes any earlier toolbar. The new one is given the extended toggle again.
    toolbar_.reset(CreateToolbar(client_, *commands_, Hooks()));
    AddExtendedToggle(*toolbar_);
    toolbar_->show();
}

void MainWindow::Init_Statuswindow() {
    status_ = new StatusBar(client_);
    status_->show();
}

void MainWindow::Init_LV() {
    list_ = new ConnectionListView(client_);
    list_->setObjectName(ControlName(ctl::ListView));
    list_->setGeometry(0, 0, kInitialListWidth, kInitialListHeight);
    for (int column = 0; column < ConnectionModel::kColumnCount; ++column) {
        // Negative recorded widths become 0.
        list_->setColumnWidth(column, std::max(0, settings_.columnWidth[column]));
    }
    // A resize changes the width left for column 0 and which rows are on screen.
    list_->onResized = [this] {
        SetColumn0Width();
        RowsOnScreenMoved();
    };
    ConnectListSignals();
    list_->show();
    Init_QuickFilter();
}

void MainWindow::Init_QuickFilter() {
    quickFilter_ = new QuickFilterField(client_);
    // The field stays hidden until SetExtendedView shows it.
    quickFilter_->hide();
    // Every keystroke goes straight to the list's quick filter.
    connect(quickFilter_, &QLineEdit::textChanged, list_, &ConnectionListView::SetQuickFilter);
    for (const QKeySequence& key :
         {QKeySequence(Qt::CTRL | Qt::Key_L), QKeySequence(Qt::Key_Slash)}) {
        // Only while the field is shown: off, the keys reach the list as they always did.
        auto* shortcut = new QShortcut(key, this);
        shortcut->setObjectName(QStringLiteral("quickFilterKey"));
        shortcut->setEnabled(false);
        connect(shortcut, &QShortcut::activated, quickFilter_, [this] {
            // The field's visibility is checked again when the key fires.
            if (quickFilter_->isVisible()) quickFilter_->TakeFocus();
        });
    }
}

void MainWindow::SetExtendedView(bool on) {
    if (!list_) return;
    list_->SetExtendedView(on);
    // The text is cleared before the field is hidden, so no filter stays active while it cannot be
    // seen.
    if (!on) quickFilter_->clear();
    quickFilter_->setVisible(on);
    // The shortcuts are found by the object name Init_QuickFilter gave them.
    for (QShortcut* key : findChildren<QShortcut*>(QStringLiteral("quickFilterKey"))) {
        key->setEnabled(on);
    }
    // Showing or hiding the field changes the area left for the list, so the window is laid out
    // again.
    LayoutMainWindow();
}

void MainWindow::Init_MenuStates() {
    // Resume starts greyed.
    SetCommandEnabled(cmd::Resume, false);
    SetCommandChecked(cmd::Toolbar, settings_.toolbarShown == 1);
    SetCommandChecked(cmd::KeepHistory, history_ && history_->Settings().enabled);
    SetCommandChecked(cmd::ViewAll, settings_.viewAll != 0);
    SetCommandChecked(cmd::ViewListening, settings_.viewListening != 0);
    SetCommandChecked(cmd::ViewEstablished, settings_.viewEstablished != 0);
    SetCommandChecked(cmd::ViewTransient, settings_.viewTransient != 0);
}

void MainWindow::LayoutMainWindow() {
    const int width = client_->width();
    const int height = client_->height();
    if (toolbar_) toolbar_->setGeometry(0, 0, width, kToolbarHeight);
    if (list_) {
        Rect r = ListViewRect(width, height, settings_.toolbarShown == 1);
        // isVisibleTo(client_) rather than isVisible: this way the field counts as shown even
        // before the window itself is visible, as during construction.
        if (quickFilter_ && quickFilter_->isVisibleTo(client_)) {
            // For example, with a 126 px list area and a field asking 24 px, the field gets 24 and
            // the list 102. The min keeps the field inside a very small area.
            const int fieldHeight = std::min(r.height, quickFilter_->sizeHint().height());
            quickFilter_->setGeometry(r.left, r.top, r.width, fieldHeight);
            r.top += fieldHeight;
            r.height -= fieldHeight;
        }
        list_->setGeometry(r.left, r.top, r.width, r.height);
    }
    // The status bar sits along the bottom edge, at its fixed height.
    if (status_) status_->setGeometry(0, height - kStatusBarHeight, width, kStatusBarHeight);
    SetColumn0Width();
}

// From the recorded widths of columns 1 to 3, not their current ones.
void MainWindow::SetColumn0Width() {
    if (!list_) return;
    list_->setColumnWidth(0, Column0Width(list_->viewport()->width(), settings_));
}

}  // namespace tarvex

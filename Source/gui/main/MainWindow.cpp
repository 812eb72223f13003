#include "gui/main/MainWindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "core/Commands.h"
#include "core/Limits.h"
#include "gui/dialogs/DialogHost.h"
#include "gui/list/ConnectionListView.h"
#include "gui/main/CommandActions.h"
#include "gui/main/MenuBuilder.h"
#include "gui/main/SmallImages.h"
#include "gui/main/StatusBar.h"
#include "gui/util/QtText.h"
#include "gui/workers/LookupPool.h"

namespace tarvex {

MainWindow::MainWindow(Platform& platform, SettingsRecord& settings, SettingsLoadOutcome outcome,
                       QWidget* parent)
    : QMainWindow(parent),
      platform_(platform),
      settings_(settings),
      outcome_(outcome),
      monitor_(std::make_unique<ConnectionMonitor>(platform, *this, settings, cache_)),
      lookupPool_(std::make_unique<LookupPool>(platform.ReverseLookup())),
      lookups_(std::make_unique<LookupEngine>(*this, settings, cache_, *lookupPool_)),
      dialogs_(std::make_unique<DialogHost>(*this)),
      commands_(std::make_unique<CommandActions>()) {
    setWindowTitle(QStringLiteral("Tarvex"));
    setWindowIcon(ProgramIcon());
    client_ = new QWidget(this);
    client_->installEventFilter(this);
    setCentralWidget(client_);

    refreshTimer_ = new QTimer(this);
    connect(refreshTimer_, &QTimer::timeout, this, [this] { monitor_->RefreshTick(); });

    ConnectLookups();
    RegisterCommands();
    CreateMenus();
    CreateAccelerators();
    CreateTrayIcon();
    setGeometry(settings.windowLeft, settings.windowTop, settings.windowWidth,
                settings.windowHeight);
}

MainWindow::~MainWindow() {
    refreshTimer_->stop();
    // No answer may reach the engine once the window's state starts to go.
    lookupPool_->Stop();
    tray_->disconnect(this);
    if (!list_) return;
    // The children outlive this part of the window: they must not call back into it.
    list_->selectionModel()->disconnect(this);
    list_->disconnect(this);
    // The rows belong to the monitor, which goes before the list does.
    list_->ClearRows();
}

// Commands whose actions this build does not carry have no handler and do nothing.
void MainWindow::OnCommand(int command) { commandTable_.Run(command); }

void MainWindow::ShowFromSecondCopy() {
    // Only a window that sits minimised (in the tray) comes back; a visible one, or one
    // hidden by the close box, is left as it is.
    if (windowState() & Qt::WindowMinimized) ShowNormalAndActivate();
}

WindowState MainWindow::CaptureWindowState() const {
    WindowState state{};
    for (int i = 0; i < 4; ++i) {
        state.columnWidth[i] = list_ ? list_->columnWidth(i) : settings_.columnWidth[i];
    }
    // The restored rectangle, also while minimised, hidden or maximised.
    QRect rect = normalGeometry();
    if (rect.isEmpty()) rect = geometry();
    state.left = rect.x();
    state.top = rect.y();
    state.width = rect.width();
    state.height = rect.height();
    return state;
}

void MainWindow::ShowRows(const ConnectionList& rows) {
    selectionMark_ = -1;
    if (list_) list_->ShowRows(rows);
}

int MainWindow::SelectedIndex() const { return list_ ? list_->FirstSelectedRow() : -1; }

int MainWindow::SelectedCount() const { return list_ ? list_->SelectedCount() : 0; }

void MainWindow::ScrollToTop() {
    if (list_) list_->scrollToTop();
}

void MainWindow::SetStatus(int field, int icon, const std::string& text) {
    const QString qtext = ToQString(text);
    if (QThread::currentThread() != thread()) {
        // Another thread (the ping): the text travels by value to the GUI thread.
        QMetaObject::invokeMethod(
            this, [this, field, icon, qtext] { SetStatus(field, icon, qtext.toStdString()); },
            Qt::QueuedConnection);
        return;
    }
    if (status_) status_->SetField(field, icon, qtext);
}

void MainWindow::SetTrayTip(const std::string& text) {
    tray_->setToolTip(CutCharacters(ToQString(text), static_cast<qsizetype>(kTrayTipMax)));
}

void MainWindow::ShowWarningBox(const std::string& text) {
    if (warningPresenter) {
        warningPresenter(ToQString(text));
        return;
    }
    QMessageBox::warning(nullptr, QStringLiteral("Tarvex"), ToQString(text));
}

void MainWindow::ShowFatalBox(const std::string& caption, const std::string& body) {
    QMessageBox::critical(nullptr, ToQString(caption), ToQString(body));
    // Nothing is saved and nothing is cleaned up: the process ends here.
    std::_Exit(0);
}

bool MainWindow::StartRefreshTimer(uint32_t intervalMs) {
    // A period of 0 would spin the event loop; timers elsewhere round small periods up to 10 ms.
    constexpr uint32_t kMinimumPeriod = 10;
    refreshTimer_->start(
        static_cast<int>(std::clamp<uint32_t>(intervalMs, kMinimumPeriod, INT_MAX)));
    return true;
}

void MainWindow::StopRefreshTimer() { refreshTimer_->stop(); }

void MainWindow::CopyTextToClipboard(const std::string& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(ToQString(text), QClipboard::Clipboard);
    }
}

void MainWindow::SetCommandEnabled(int command, bool enabled) {
    commands_->SetEnabled(command, enabled);
}

void MainWindow::SetCommandChecked(int command, bool checked) {
    commands_->SetChecked(command, checked);
}

}  // namespace tarvex

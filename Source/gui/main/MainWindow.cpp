#include "gui/main/MainWindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/Commands.h"
#include "core/HistoryRecorder.h"
#include "core/Layout.h"
#include "core/Limits.h"
#include "core/RefreshPacing.h"
#include "core/Status.h"
#include "core/TableSource.h"
#include "gui/dialogs/DialogHost.h"
#include "gui/dialogs/HelpWindow.h"
#include "gui/history/HistoryService.h"
#include "gui/history/HistorySettingsStore.h"
#include "gui/list/ConnectionListView.h"
#include "gui/main/CommandActions.h"
#include "gui/main/MenuBuilder.h"
#include "gui/main/SmallImages.h"
#include "gui/main/StatusBar.h"
#include "gui/util/QtText.h"
#include "gui/workers/AgentLink.h"
#include "gui/workers/CloseHelperRunner.h"
#include "gui/workers/LookupPool.h"
#include "gui/workers/ProbeThreads.h"
#include "gui/workers/ReaderThread.h"
#include "platform/history/HistoryKeeper.h"

namespace tarvex {

namespace {

// The recorded rectangle as far as it fits the screens there are now.
QRect RestoredGeometry(const SettingsRecord& settings) {
    std::vector<Rect> screens;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) {
        const QRect r = primary->availableGeometry();
        screens.push_back({r.x(), r.y(), r.width(), r.height()});
    }
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen == primary) continue;
        const QRect r = screen->availableGeometry();
        screens.push_back({r.x(), r.y(), r.width(), r.height()});
    }
    SettingsRecord defaults;
    DefaultSettings(defaults);
    const Rect rect = RestoredWindowRect(
        {settings.windowLeft, settings.windowTop, settings.windowWidth, settings.windowHeight},
        screens,
        {defaults.windowLeft, defaults.windowTop, defaults.windowWidth, defaults.windowHeight});
    return {rect.left, rect.top, rect.width, rect.height};
}

}  // namespace

MainWindow::MainWindow(Platform& platform, SettingsRecord& settings, SettingsLoadOutcome outcome,
                       QWidget* parent)
    : QMainWindow(parent),
      platform_(platform),
      settings_(settings),
      outcome_(outcome),
      tables_(std::make_unique<TableSource>(platform)),
      reader_(std::make_unique<ReaderThread>(*tables_)),
      monitor_(std::make_unique<ConnectionMonitor>(platform, *this, settings, cache_, *reader_)),
      probes_(std::make_unique<ProbeThreads>()),
      closeHelper_(std::make_unique<CloseHelperRunner>()),
      lookupPool_(
          std::make_unique<LookupPool>(platform.ReverseLookup(), platform.ReverseLookup6())),
      lookups_(std::make_unique<LookupEngine>(*this, settings, cache_, *lookupPool_)),
      dialogs_(std::make_unique<DialogHost>(*this)),
      commands_(std::make_unique<CommandActions>()) {
    setWindowTitle(QStringLiteral("Tarvex"));
    setWindowIcon(ProgramIcon());
    historyFiles.settings =
        ViewSettingsFileBeside(QString::fromStdString(platform.SettingsPlace()));
    historyFiles.database = history::DefaultHistoryPath();
    client_ = new QWidget(this);
    client_->installEventFilter(this);
    setCentralWidget(client_);

    readDuration = [](std::chrono::microseconds took) { return took; };
    monitor_->readLanded = [this](std::chrono::microseconds took) { OnReadLanded(took); };
    // What a tick's rows show as changed is marked while its read lands.
    monitor_->tickLanding = [this] {
        if (list_) list_->RefreshStarting();
    };
    monitor_->tickLanded = [this](bool counted) {
        if (list_) list_->RefreshDone(counted);
    };
    refreshTimer_ = new QTimer(this);
    refreshTimer_->setObjectName(QStringLiteral("702"));
    // Set again after each refresh: the wait depends on what the refresh cost.
    refreshTimer_->setSingleShot(true);
    connect(refreshTimer_, &QTimer::timeout, this, &MainWindow::OnRefreshTimer);

    ConnectLookups();
    RegisterCommands();
    ConnectProbes();
    ConnectPrivilegedClose();
    CreateMenus();
    CreateExtendedActions();
    CreateRemoteActions();
    CreateAccelerators();
    CreateTrayIcon();
    setGeometry(RestoredGeometry(settings));
}

MainWindow::~MainWindow() {
    refreshTimer_->stop();
    // The host's stream ends first: nothing of it arrives while the rest goes.
    link_.reset();
    AgentLink::JoinStopped(kLinkStopBound);
    // A read still in flight ends here and is dropped; nothing lands after this.
    monitor_->StopReading();
    reader_.reset();
    probes_->StopAll(kProbeStopBound);
    closeHelper_->StopAll();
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
void MainWindow::OnCommand(int command) {
    // A key or a double click reaches here even while the command is greyed.
    if (target_ && ActsOnThisMachine(command)) {
        ShowStatus(*this, 1, StatusIconHint, "%s", remote_text::kLocalOnly);
        return;
    }
    commandTable_.Run(command);
}

void MainWindow::ShowFromSecondCopy() {
    // Only a window that sits minimised (in the tray) comes back; a visible one, or one
    // hidden by the close box, is left as it is.
    if (windowState() & Qt::WindowMinimized) ShowNormalAndActivate();
}

WindowState MainWindow::CaptureWindowState() const {
    WindowState state{};
    for (int i = 0; i < 4; ++i) {
        state.columnWidth[i] = list_ ? list_->RecordedColumnWidth(i) : settings_.columnWidth[i];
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
    if (!list_) return;
    list_->ShowRows(rows);
    // The extended list keeps the chosen connection selected across the rebuild.
    selectionMark_ = list_->FirstSelectedRow();
}

int MainWindow::SelectedIndex() const { return list_ ? list_->FirstSelectedRow() : -1; }

int MainWindow::SelectedCount() const { return list_ ? list_->SelectedCount() : 0; }

void MainWindow::ScrollToTop() {
    if (list_) list_->scrollToTop();
}

int MainWindow::TopRow() const { return list_ ? list_->TopRow() : -1; }

void MainWindow::SetTopRow(int row) {
    if (list_) list_->SetTopRow(row);
}

void MainWindow::SetStatus(int field, int icon, const std::string& text) {
    // Messages carry names, banners and ssh's words; the field's limit holds after replacing.
    const QString qtext = ToQString(ShownText(text, kStatusTextMax));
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
    // One shown character for one: the cut to the tip's characters still holds.
    tray_->setToolTip(CutCharacters(ShownQString(text), static_cast<qsizetype>(kTrayTipMax)));
}

void MainWindow::ShowWarningBox(const std::string& text) {
    if (warningPresenter) {
        warningPresenter(ToQString(text));
        return;
    }
    QMessageBox::warning(nullptr, QStringLiteral("Tarvex"), ToQString(text));
}

void MainWindow::PrintErrorLine(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

void MainWindow::ShowFatalBox(const std::string& caption, const std::string& body) {
    // A stop request while the box is up must not save: the run ends unsaved either way.
    exited_ = true;
    QMessageBox::critical(nullptr, ToQString(caption), ToQString(body));
    // Nothing is saved and nothing is cleaned up: the process ends here.
    std::_Exit(0);
}

bool MainWindow::StartRefreshTimer(uint32_t intervalMs) {
    refreshInterval_ = intervalMs;
    refreshRunning_ = true;
    ArmRefreshTimer(std::chrono::milliseconds(intervalMs));
    return true;
}

void MainWindow::StopRefreshTimer() {
    refreshRunning_ = false;
    refreshTimer_->stop();
}

void MainWindow::ArmRefreshTimer(std::chrono::microseconds delay) {
    // A wait of 0 would spin the event loop; timers elsewhere round small periods up to 10 ms.
    constexpr int64_t kMinimumPeriod = 10;
    const int64_t ms = std::chrono::ceil<std::chrono::milliseconds>(delay).count();
    refreshTimer_->start(static_cast<int>(std::clamp<int64_t>(ms, kMinimumPeriod, INT_MAX)));
}

void MainWindow::OnRefreshTimer() {
    monitor_->RefreshTick();
    // The next tick is timed from the landing of the read in flight (this tick's, or the one
    // this tick gave way to); with none in flight there is nothing to wait for.
    if (refreshRunning_ && !refreshTimer_->isActive() && !monitor_->ReadInFlight()) {
        ArmRefreshTimer(std::chrono::milliseconds(refreshInterval_));
    }
}

void MainWindow::OnReadLanded(std::chrono::microseconds took) {
    // A running countdown stays; one that waits for this read starts now, paced by what the
    // read cost on the reader thread.
    if (!refreshRunning_ || refreshTimer_->isActive()) return;
    ArmRefreshTimer(NextRefreshDelay(refreshInterval_, readDuration(took)));
}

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

// Tray icon, minimising, the close box and the orderly end of the main window.

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QTimer>

#include "core/Commands.h"
#include "core/Layout.h"
#include "gui/dialogs/HelpWindow.h"
#include "gui/list/ConnectionListView.h"
#include "gui/main/MainWindow.h"
#include "gui/main/MenuBuilder.h"
#include "gui/main/SmallImages.h"
#include "gui/main/TrayMenuPlacement.h"
#include "gui/workers/CloseHelperRunner.h"
#include "gui/workers/LookupPool.h"
#include "gui/workers/ProbeThreads.h"

namespace tarvex {

namespace {

constexpr int kTrayAdd = 0;
constexpr int kTrayDelete = 2;

// Without a tray a hidden window could never come back: it stays minimised instead.
bool TrayAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

}  // namespace

void MainWindow::CreateTrayIcon() {
    tray_ = new QSystemTrayIcon(ProgramIcon(), this);
    trayMenu_ = new QMenu(this);
    FillMenu(*trayMenu_, TrayMenu(), Hooks(), commands_.get());
    PlaceTrayMenuAtCursor(*trayMenu_);
    tray_->setContextMenu(trayMenu_);
    connect(tray_, &QSystemTrayIcon::activated, this, &MainWindow::OnTrayActivated);
}

void MainWindow::TrayIcon(int code) {
    if (code == kTrayAdd && !tray_->isVisible()) {
        tray_->setToolTip(QStringLiteral("Tarvex"));
        tray_->show();
    } else if (code == kTrayDelete) {
        tray_->hide();
    }
}

void MainWindow::OnTrayActivated(QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger) ShowNormalAndActivate();
}

void MainWindow::ShowNormalAndActivate() {
    showNormal();
    raise();
    activateWindow();
}

void MainWindow::HideToTray() {
    if (!TrayAvailable() || !isMinimized()) return;
    hide();
    TrayIcon(kTrayAdd);
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isMinimized()) return;
    // Hiding inside the state change confuses some window managers: do it right after.
    QTimer::singleShot(0, this, [this] { HideToTray(); });
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (exited_) {
        event->accept();
        return;
    }
    if (settings_.minimizeOnClose == 1) {
        event->ignore();
        if (TrayAvailable()) {
            hide();
        } else {
            showMinimized();
        }
        return;
    }
    Exit(ExitRequest::User);
    event->accept();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == client_ && event->type() == QEvent::Resize) LayoutMainWindow();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::Exit(ExitRequest request) {
    if (exited_) {
        // Asked again while the end is under way (a box is open): end every loop now.
        QCoreApplication::exit(0);
        return;
    }
    exited_ = true;
    TrayIcon(kTrayDelete);
    // The help goes with the window that opened it.
    help_.reset();
    StopRefreshTimer();
    // A read in flight may still land before the loop ends: it changes nothing now.
    monitor_->StopReading();
    // Probes in flight are told to stop; the end waits for them only a short while.
    probes_->StopAll(kProbeStopBound);
    // A close still waiting for its password is given up.
    closeHelper_->StopAll();
    lookupPool_->Stop();
    monitor_->FreeConnectionRecords();
    // Widths and rectangle are read before the list lets go of its rows.
    SaveSettingsAtExit(platform_, *this, settings_, CaptureWindowState(), outcome_, request);
    SaveExtendedLayout();
    if (list_) list_->ClearRows();
    QCoreApplication::exit(0);
}

}  // namespace tarvex

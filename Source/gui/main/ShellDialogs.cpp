// The snapshot's file dialog and stamps, the options sheet, the help window and the About box.

#include <QDateTime>
#include <QFileDialog>
#include <QLocale>

#include "core/Snapshot.h"
#include "core/Status.h"
#include "gui/dialogs/AboutDialog.h"
#include "gui/dialogs/DialogHost.h"
#include "gui/dialogs/HelpWindow.h"
#include "gui/dialogs/OptionsSheet.h"
#include "gui/main/MainWindow.h"
#include "gui/util/LocalStamps.h"
#include "gui/util/QtText.h"

namespace tarvex {

// The dialog is run through the dialog host. The path is returned only when the dialog is accepted
// with a non-empty first selection, and SnapshotPathWithSuffix adjusts it; any other outcome gives
// nullopt.
std::optional<std::string> MainWindow::AskSnapshotPath() {
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("snapshot"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(ToQString(snapshot_text::kFileType));
    dialog.setDefaultSuffix(ToQString(snapshot_text::kDefaultSuffix));
    dialog.setDirectory(QDir::currentPath());
    if (dialogs_->RunBuilt(dialog) != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    // An accepted dialog can still report no file or an empty name, and that is treated as a
    // cancel.
    if (files.isEmpty() || files.front().isEmpty()) return std::nullopt;
    return SnapshotPathWithSuffix(files.front().toStdString());
}

// The current local time is formatted with the default locale and returned as UTF-8.
std::string MainWindow::CurrentTimeText() const {
    return LocalTimeText(QLocale(), QTime::currentTime()).toStdString();
}

std::string MainWindow::CurrentDateText() const {
    return LocalDateText(QLocale(), QDate::currentDate()).toStdString();
}

void MainWindow::OpenOptionsSheet() {
    OptionsSheetHooks hooks;
    // The hooks let the sheet rebuild the list, restart the timers, change the top-most flag,
    // recreate lookups and warn without knowing the window.
    hooks.rebuild = [this] { monitor_->RebuildConnectionList(); };
    hooks.restartTimer = [this] {
        monitor_->Timers(0);
        monitor_->Timers(1);
    };
    hooks.setAlwaysOnTop = [this](bool on) { SetAlwaysOnTop(on); };
    hooks.recreateLookups = [this] { lookups_->PendingLookups_Create(); };
    hooks.warn = [this](const std::string& text) {
        ShowWarning(*this, platform_, settings_.refreshInterval, text);
    };
    // The hooks are moved into the sheet, so the lambdas above keep `this` only as long as the
    // sheet holds them.
    dialogs_->Run<OptionsSheet>(settings_, lastOptionsPage_, std::move(hooks));
}

void MainWindow::SetAlwaysOnTop(bool on) {
    // Returning when the flag already matches avoids re-creating the window, which would make it
    // flash.
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on) return;
    // Changing a window flag makes the window anew, hidden; it comes back where it was.
    const bool wasVisible = isVisible();
    const QRect geometry = this->geometry();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    // The saved rectangle is put back because the re-created window need not keep its old
    // position.
    setGeometry(geometry);
    if (wasVisible) show();
}

void MainWindow::ShowHelpWindow() {
    // The help window is built on first use and kept, and Exit releases it. Later calls only
    // refill, show and bring it forward.
    if (!help_) help_ = std::make_unique<HelpWindow>();
    help_->ShowContents();
    help_->show();
    help_->raise();
    help_->activateWindow();
}

void MainWindow::OpenAboutDialog() { dialogs_->Run<AboutDialog>(AboutDialog::UrlOpener{}); }

}  // namespace tarvex

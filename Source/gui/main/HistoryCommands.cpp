// "Вести историю" and "История...": the history switched on and off, and its window.
#include "core/Commands.h"
#include "core/HistoryRecorder.h"
#include "core/Status.h"
#include "gui/dialogs/DialogHost.h"
#include "gui/dialogs/HistoryDialog.h"
#include "gui/history/HistoryService.h"
#include "gui/history/HistorySettingsStore.h"
#include "gui/main/MainWindow.h"

namespace tarvex {

void MainWindow::Init_History() {
    // The recorder is made before the service, which is built on it. The monitor gets the
    // recorder, and then the stored settings are applied.
    historyRecorder_ = std::make_unique<history::HistoryRecorder>(*this, WallClockMs);
    history_ = std::make_unique<HistoryService>(*historyRecorder_, historyFiles.database);
    monitor_->SetHistory(historyRecorder_.get());
    history_->Apply(LoadHistorySettings(historyFiles.settings));
    // ExtendedListState.history depends on whether history is on, so the read plan is worked out
    // again.
    UpdateExtendedRead();
}

void MainWindow::ToggleHistory() {
    if (!history_) return;
    history_->SetEnabled(!history_->Settings().enabled);
    // The menu check, the read plan and the settings file all follow the flipped switch.
    SetCommandChecked(cmd::KeepHistory, history_->Settings().enabled);
    UpdateExtendedRead();
    SaveHistory();
}

void MainWindow::SaveHistory() {
    // A failed save is only reported in the status bar, and the settings stay applied in memory.
    if (!SaveHistorySettings(historyFiles.settings, history_->Settings())) {
        ShowStatus(*this, 1, StatusIconError, history::text::kSettingsNotSaved,
                   historyFiles.settings.toStdString().c_str());
    }
}

void MainWindow::OpenHistoryDialog() {
    HistoryDialog::Limits limits;
    if (history_) {
        limits.current = history_->Settings();
        // The window's limits change only the limits: the switch stays as the menu has it.
        limits.changed = [this](const history::HistorySettings& edited) {
            // The current settings are taken from the service, not the window's copy, so a switch
            // flipped while the window was open is kept.
            history::HistorySettings settings = history_->Settings();
            settings.maxAgeDays = edited.maxAgeDays;
            settings.maxSizeMb = edited.maxSizeMb;
            history_->Apply(settings);
            SaveHistory();
        };
    }
    dialogs_->Run<HistoryDialog>(historyFiles.database, settings_, WallClockMs, std::move(limits));
}

}  // namespace tarvex

// The refresh cycle: change probe on every tick, rebuild on change, counts and pause.
#include <algorithm>
#include <cstdio>

#include "core/Commands.h"
#include "core/ConnectionMonitor.h"
#include "core/ExtendedRows.h"
#include "core/Limits.h"
#include "core/LookupEngine.h"
#include "core/Status.h"
#include "core/Texts.h"
#include "core/View.h"

namespace tarvex {

namespace {

void ShowSettingsLoadMessage(View& view, Platform& platform, SettingsLoadOutcome outcome) {
    switch (outcome) {
        case SettingsLoadOutcome::SizeMismatch:
            ShowStatus(view, 1, StatusIconInfo, "%s",
                       "Старая конфигур-я; Новые значения ПоУмолчан.");
            break;
        case SettingsLoadOutcome::ReadFailed:
            ShowStatus(view, 1, StatusIconInfo, "%s",
                       "Дефектная конфигур-я; Значения ПоУмолчанию.");
            break;
        case SettingsLoadOutcome::Loaded:
            ShowStatus(view, 1, StatusIconInfo, "%s (%s)", kProductVersionText,
                       platform.SystemDescription().c_str());
            break;
        case SettingsLoadOutcome::NotFound:
            ShowStatus(view, 1, StatusIconInfo, "%s",
                       "Первым Tarvex сеанс ; Значения ПоУМОЛЧАНИЮ.");
            break;
        case SettingsLoadOutcome::NotLoaded:
            break;
    }
}

// The first set flag decides; none set leaves field 3 alone.
const char* ViewModeText(const SettingsRecord& s) {
    if (s.viewListening != 0) return "Листание.";
    if (s.viewAll != 0) return "Все.......";
    if (s.viewEstablished != 0) return "Установлено";
    if (s.viewTransient != 0) return "Ждать..";
    return nullptr;
}

}  // namespace

void ConnectionMonitor::RefreshTick() {
    if (stopped_) return;
    // Skipped, not queued: the next tick reads afresh anyway.
    if (reading_) {
        ++skippedTicks_;
        return;
    }
    // Failed addresses become eligible again once every kFailedLookupsTicks ticks.
    if (++tickCount_ >= kFailedLookupsTicks) {
        tickCount_ = 0;
        if (lookups_) lookups_->EmptyFailedLookups();
    }
    if (creating_) {
        view_.SetStatus(1, StatusIconError, "");
        ShowSettingsLoadMessage(view_, platform_, outcome_);
    }
    StartRead({ReadRequest::Kind::Tick, creating_, paused_});
}

// The tick's decisions, taken against the state the UI has now.
void ConnectionMonitor::LandTick(ReadResult& result, const InFlight& read) {
    // A paused tick only probes; the last unpaused value stays for the resume.
    if (paused_ || read.probeOnly) return;
    count_ = result.count;

    bool shown = false;
    if (result.probe != lastTcpTableSize_ && settings_.autoRefresh == 1) {
        const bool selected = view_.SelectedCount() > 0;
        if (!selected || settings_.autoPauseOnSelect == 0) {
            // Rows built under older settings, or not built because things changed during the
            // read, are replaced by a fresh rebuild right after this landing.
            if (result.rows && !rebuildPending_) {
                ShowNewRows(result);
                UpdateTrayAndStatus();
                shown = true;
            } else {
                rebuildPending_ = true;
            }
        }
    }
    // The extended columns move on every tick, whether the list was rebuilt or not.
    if (extended_ && result.extended && !shown) RefreshExtendedValues();
    if (read.first) view_.ScrollToTop();
    lastTcpTableSize_ = result.probe;
    UpdateTrayAndStatus();
}

void ConnectionMonitor::UpdateTrayAndStatus() {
    char tip[kTrayTipMax + 1];
    const int count = static_cast<int>(CountConnections());
    if (extended_) {
        std::snprintf(tip, sizeof tip, "Tarvex (%d подключений %s)",
                      count + static_cast<int>(Ipv6Count(settings_.showUdp == 1)),
                      kBothFamiliesNote);
    } else {
        std::snprintf(tip, sizeof tip, "Tarvex (%d подключений)", count);
    }
    std::string tipText = tip;
    CutUtf8(tipText, kTrayTipMax);
    view_.SetTrayTip(tipText);

    if (const char* mode = ViewModeText(settings_)) ShowStatus(view_, 3, 0, "%s", mode);
    if (settings_.autoRefresh == 1) ShowConnectionCount();
}

void ConnectionMonitor::ShowConnectionCount() {
    // One selected row: field 2 keeps "1 entry selected".
    if (view_.SelectedCount() == 1) return;
    uint32_t total = CountConnections();
    if (extended_) total += Ipv6Count(settings_.showUdp == 1);
    if (total == 0) {
        ShowStatus(view_, 2, 0, "%s", "НетПодключений");
        return;
    }
    const auto listed = std::min<std::size_t>(rows_.size(), total);
    if (extended_) {
        ShowStatus(view_, 2, 0, "%d/%d соединения %s", static_cast<int>(listed),
                   static_cast<int>(total), kBothFamiliesNote);
        return;
    }
    ShowStatus(view_, 2, 0, "%d/%d соединения ", static_cast<int>(listed), static_cast<int>(total));
}

void ConnectionMonitor::OnRefreshCommand() {
    if (stopped_) return;
    if (reading_) {
        rebuildPending_ = true;
        showCountPending_ = true;
        return;
    }
    StartRead({ReadRequest::Kind::Rebuild, false, false, true});
}

void ConnectionMonitor::OnPauseCommand() {
    if (paused_) return;
    paused_ = true;
    view_.SetCommandEnabled(cmd::Pause, false);
    view_.SetCommandEnabled(cmd::Resume, true);
    ShowStatus(view_, 1, StatusIconInfo, "%s", "АвтоМодификация ОТКЛ   ");
}

void ConnectionMonitor::OnResumeCommand() {
    if (!paused_) return;
    paused_ = false;
    view_.SetCommandEnabled(cmd::Pause, true);
    view_.SetCommandEnabled(cmd::Resume, false);
    ShowStatus(view_, 1, StatusIconInfo, "%s", "АвтоМодификация ВКЛ...");
}

void ConnectionMonitor::BeginConstruction(SettingsLoadOutcome outcome) {
    creating_ = true;
    outcome_ = outcome;
}

void ConnectionMonitor::EndConstruction() { creating_ = false; }

void ConnectionMonitor::ResetRunCounters() {
    tickCount_ = 0;
    paused_ = false;
}

}  // namespace tarvex

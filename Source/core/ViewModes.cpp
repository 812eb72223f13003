// View modes, watching one host and switching the filters off.
#include "core/Commands.h"
#include "core/ConnectionMonitor.h"
#include "core/Status.h"
#include "core/View.h"

namespace tarvex {

namespace {

struct ViewMode {
    int command;
    uint32_t SettingsRecord::*flag;
};

constexpr ViewMode kViewModes[] = {
    {cmd::ViewAll, &SettingsRecord::viewAll},
    {cmd::ViewListening, &SettingsRecord::viewListening},
    {cmd::ViewEstablished, &SettingsRecord::viewEstablished},
    {cmd::ViewTransient, &SettingsRecord::viewTransient},
};

}  // namespace

void ConnectionMonitor::OnViewModeCommand(int command) {
    for (const ViewMode& chosen : kViewModes) {
        if (chosen.command != command) continue;
        // The mode already on: no rebuild.
        if (settings_.*chosen.flag == 1) return;
        for (const ViewMode& mode : kViewModes) settings_.*mode.flag = 0;
        settings_.*chosen.flag = 1;
        UpdateViewMenu();
        return;
    }
}

void ConnectionMonitor::UpdateViewMenu() {
    for (const ViewMode& mode : kViewModes) {
        view_.SetCommandChecked(mode.command, settings_.*mode.flag == 1);
    }
    RebuildConnectionList();
}

void ConnectionMonitor::OnWatchHostCommand() {
    // The host filter holds an IPv4 address.
    if (RefusedForIpv6(GetSelectedIndex())) return;
    const ConnectionRecord* record = GetRowRecord(GetSelectedIndex());
    if (!record) return;
    // Copied: the rebuild below drops the record.
    const uint32_t address = record->remoteAddr;
    settings_.hostFilterOn = 1;
    settings_.hostFilterAddress = address;
    ShowStatus(view_, 1, StatusIconInfo,
               "Исключит-й ФильтрДля %s (Измените параметры для Удаления)",
               AddressText(address).c_str());
    RebuildConnectionList();
}

void ConnectionMonitor::OnFiltersOffCommand() {
    // The ranges and the host address stay, for the next time a filter is switched on.
    settings_.hostFilterOn = 0;
    settings_.portFilterOn = 0;
    ShowStatus(view_, 1, StatusIconDone, "%s", "Все Фильтры заблокированны    ");
    RebuildConnectionList();
}

}  // namespace tarvex

/*
 * Holds the options dialog's switch table and a session that edits a SettingsRecord in place while
 * the dialog is open. The session copies the settings when it is built so that Cancel can restore
 * them, and it records which pages were shown, storing the last newly shown page through the
 * lastPage reference. On Accept and on close it answers from those shown pages: the lookup limit
 * is checked only if its page was seen, and the close effects follow the pages seen.
 */
#include "core/OptionsRules.h"

#include <algorithm>

#include "core/Controls.h"
#include "core/FilterRules.h"

namespace tarvex {
namespace {

using Page = OptionsPage;

// Each entry ties a page and a control to the SettingsRecord member that Toggle flips;
// FindOptionSwitch matches page and control together, so a control is looked up only within its
// page.
constexpr OptionSwitch kSwitches[] = {
    {Page::General, ctl::GeneralMinimizeOnClose, "Свернуть, когда главное окно закрыто",
     &SettingsRecord::minimizeOnClose, false},
    {Page::General, ctl::GeneralAlwaysOnTop, "Всегда поверх окон", &SettingsRecord::alwaysOnTop,
     false},
    {Page::General, ctl::GeneralStartInTray, "Старт в Трей", &SettingsRecord::startInTray, false},
    {Page::List, ctl::ListLocalhostNames,
     "Использовать \"Локальный Хост\" для всех локальных адресов", &SettingsRecord::localhostNames,
     true},
    {Page::List, ctl::ListServiceNames, "Ввбирать Известные Сервисные номера портов",
     &SettingsRecord::serviceNames, true},
    {Page::List, ctl::ListAutoPause, "Авто-пауза, когда выбран вход",
     &SettingsRecord::autoPauseOnSelect, false},
    {Page::List, ctl::ListAutoRefresh, "Авто-обновление списка подключений?",
     &SettingsRecord::autoRefresh, false},
    {Page::Filter, ctl::FilterShowTcp, "&TCP трафик", &SettingsRecord::showTcp, true},
    {Page::Filter, ctl::FilterShowUdp, "&UDP трафик", &SettingsRecord::showUdp, true},
    {Page::Lookup, ctl::LookupAutoResolve, "Авто поиск имен хоста", &SettingsRecord::autoResolve,
     false},
    {Page::Lookup, ctl::LookupRefreshOnResolve, "Обновить подключения, когда решение успешно",
     &SettingsRecord::refreshOnResolve, false},
};

constexpr std::size_t kLookupTextMax = 255;
constexpr uint32_t kLookupLimitMin = 1;
constexpr uint32_t kLookupLimitMax = 20;

int Index(OptionsPage page) { return static_cast<int>(page); }

}  // namespace

std::span<const OptionSwitch> OptionSwitches() { return kSwitches; }

const OptionSwitch* FindOptionSwitch(OptionsPage page, int control) {
    const auto it =
        std::find_if(std::begin(kSwitches), std::end(kSwitches),
                     [&](const OptionSwitch& s) { return s.page == page && s.control == control; });
    return it == std::end(kSwitches) ? nullptr : &*it;
}

// Only the value 1 enables these controls; any other nonzero value in the record leaves them
// disabled.
bool RefreshControlsEnabled(const SettingsRecord& settings) { return settings.autoRefresh == 1; }

bool LookupControlsEnabled(const SettingsRecord& settings) { return settings.autoResolve == 1; }

int32_t LookupLimitFromText(std::string_view text) {
    return StrToInt(text.substr(0, std::min(text.size(), kLookupTextMax)));
}

OptionsSession::OptionsSession(SettingsRecord& settings, int& lastPage)
    : settings_(settings), lastPage_(lastPage), opening_(settings) {}

OptionsPage OptionsSession::StartPage() const {
    // A stored page outside the range, such as -3 or 99, falls back to the first or the last page.
    return static_cast<OptionsPage>(std::clamp(lastPage_, 0, kOptionsPageCount - 1));
}

void OptionsSession::PageShown(OptionsPage page) {
    // Only a page's first showing counts: going back to it changes nothing.
    if (shown_[Index(page)]) return;
    shown_[Index(page)] = true;
    // Written through the reference, so the page is still remembered after the session ends.
    lastPage_ = Index(page);
}

bool OptionsSession::WasShown(OptionsPage page) const { return shown_[Index(page)]; }

void OptionsSession::Toggle(const OptionSwitch& option) {
    settings_.*option.field = Toggled(settings_.*option.field);
}

const char* OptionsSession::Accept() const {
    if (!WasShown(Page::Lookup) || settings_.autoResolve == 0) return nullptr;
    const auto limit = static_cast<uint32_t>(settings_.maxLookups);
    // The cast makes a negative limit huge, so -1 fails the upper bound and gets the warning, just
    // as 0 or 21 do.
    if (limit < kLookupLimitMin || limit > kLookupLimitMax) {
        return options_text::kLookupRangeWarning;
    }
    return nullptr;
}

bool OptionsSession::LookupLimitChanged() const {
    return WasShown(Page::Lookup) && settings_.maxLookups != opening_.maxLookups;
}

// Restores every field from the copy taken at construction, not only the fields the dialog shows.
void OptionsSession::Cancel() { settings_ = opening_; }

OptionsCloseEffects OptionsSession::CloseEffects() const {
    OptionsCloseEffects effects;
    // Showing any page asks for a rebuild, even when nothing was changed.
    effects.rebuildList = std::any_of(shown_.begin(), shown_.end(), [](bool s) { return s; });
    effects.restartTimer = WasShown(Page::List);
    effects.applyAlwaysOnTop = WasShown(Page::General);
    return effects;
}

}  // namespace tarvex

#pragma once
// The rules of the options sheet: which field each switch edits, when a page's controls are
// usable, what the lookup limit field means, what OK refuses, what Cancel restores and what
// closing the sheet sets off. The sheet only shows and forwards.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/SettingsRecord.h"

namespace tarvex {

enum class OptionsPage : int { General = 0, List = 1, Filter = 2, Lookup = 3 };
inline constexpr int kOptionsPageCount = 4;

namespace options_text {
inline constexpr const char* kCaption = "Tarvex Конфигурация ";
inline constexpr std::array<const char*, kOptionsPageCount> kPageTitles = {"Главные", "Спис",
                                                                           "Фильтр", "Поиск "};
inline constexpr const char* kWindowGroup = "Опции Окна:";
inline constexpr const char* kRefreshHint =
    "Внимание, Низкое значение, может привести к мерцанию Интервал Обновлений в миллисекундах:";
inline constexpr const char* kDisplayGroup = "Главный дисплей:";
inline constexpr const char* kLookupLimitLabel = "Максимальное число синхронных Поисков:";
inline constexpr const char* kLookupRangeWarning =
    "Поиск-Диапазон запросов  от 1 до 20 - Установите        ";
}  // namespace options_text

// A check box of a page and the flag it toggles.
struct OptionSwitch {
    OptionsPage page;
    int control;
    const char* text;
    uint32_t SettingsRecord::*field;
    // Whether the rows show the flag (the list is rebuilt at once when it changes).
    bool changesRows;
};

// Every check box of the four pages, each page's in the order it shows them.
std::span<const OptionSwitch> OptionSwitches();
// The switch of `control` on `page`, or nullptr.
const OptionSwitch* FindOptionSwitch(OptionsPage page, int control);

// The refresh slider: range and page step.
inline constexpr int kRefreshSliderMax = 10000;
inline constexpr int kRefreshSliderPageStep = 250;

// The slider and its two texts are usable while automatic refresh is on; the lookup limit,
// its label and the rebuild-on-resolve switch while automatic lookup is on.
bool RefreshControlsEnabled(const SettingsRecord& settings);
bool LookupControlsEnabled(const SettingsRecord& settings);

// The lookup limit from the field's text: leading decimal digits of its first 255
// characters; 0 for none.
int32_t LookupLimitFromText(std::string_view text);

// What closing the sheet sets off, from the pages that were shown.
struct OptionsCloseEffects {
    bool rebuildList = false;
    bool restartTimer = false;  // with the record's refreshInterval
    bool applyAlwaysOnTop = false;
};

// One opening of the sheet. The record is edited in place; Cancel restores it as it was at
// the opening (changes made on every page go, not only on the pages shown last).
class OptionsSession {
  public:
    // `lastPage` is the program's: the page the next sheet opens at.
    OptionsSession(SettingsRecord& settings, int& lastPage);

    // The page the sheet opens at.
    OptionsPage StartPage() const;
    // A page is shown; the first time, it becomes the page the next sheet opens at.
    void PageShown(OptionsPage page);
    bool WasShown(OptionsPage page) const;

    // A switch was clicked: its flag toggled.
    void Toggle(const OptionSwitch& option);

    // OK: nullptr when the sheet may close; else the warning, and the sheet stays open on the
    // lookup page. Only a lookup page that was shown checks its limit.
    const char* Accept() const;
    // After an accepted OK: the table of lookups in flight is to be made anew.
    bool LookupLimitChanged() const;
    // Cancel or the close box.
    void Cancel();

    OptionsCloseEffects CloseEffects() const;
    // The stays-on-top state the record asks for.
    bool AlwaysOnTop() const { return settings_.alwaysOnTop != 0; }

  private:
    SettingsRecord& settings_;
    int& lastPage_;
    const SettingsRecord opening_;
    std::array<bool, kOptionsPageCount> shown_{};
};

}  // namespace tarvex

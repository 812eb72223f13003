/*
 * Fills, loads and saves the 248-byte settings record. A load checks the stored size, reads it
 * into a buffer and copies the buffer over the record, and any failure resets the record to
 * defaults. A save first copies the window's column widths and rectangle into the record, then
 * writes the whole record. The save at exit is skipped when the load could not read a stored
 * record.
 */
#include "core/Settings.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "core/Status.h"
#include "core/Texts.h"
#include "core/View.h"
#include "platform/Platform.h"

namespace tarvex {
namespace {

// Every failed load leaves the defaults in place, so the caller always gets a usable record.
SettingsLoadOutcome Fail(SettingsLoadOutcome outcome, SettingsRecord& settings) {
    DefaultSettings(settings);
    return outcome;
}

}  // namespace

void DefaultSettings(SettingsRecord& settings) {
    // Everything is zeroed first, so fields not set below (showUdp, the filters, the port ranges)
    // start at 0.
    settings = SettingsRecord{};
    settings.showTcp = 1;
    settings.viewAll = 1;
    settings.serviceNames = 1;
    settings.refreshInterval = 1000;
    settings.columnWidth[0] = 233;
    settings.columnWidth[1] = 164;
    settings.columnWidth[2] = 59;
    settings.columnWidth[3] = 105;
    settings.windowLeft = 120;
    settings.windowTop = 120;
    settings.windowWidth = 573;
    settings.windowHeight = 430;
    settings.autoRefresh = 1;
    settings.autoResolve = 1;
    settings.maxLookups = 10;
    settings.toolbarShown = 1;
}

SettingsLoadOutcome LoadSettings(Platform& platform, SettingsRecord& settings) {
    std::optional<std::size_t> size = platform.SettingsValueSize();
    if (!size) return Fail(SettingsLoadOutcome::NotFound, settings);
    // The size alone tells a record of this version from an older one.
    if (*size != kSettingsRecordSize) return Fail(SettingsLoadOutcome::SizeMismatch, settings);

    // Read aside first, so a failed read cannot leave half a record behind.
    std::array<std::byte, kSettingsRecordSize> stored{};
    if (!platform.ReadSettingsValue(stored)) return Fail(SettingsLoadOutcome::ReadFailed, settings);
    // The bytes are copied without checking any field; a stored portRangeCount above 16 stays as
    // it is, which is why readers go through UsablePortRangeCount.
    std::memcpy(&settings, stored.data(), stored.size());
    return SettingsLoadOutcome::Loaded;
}

StoreResult SaveSettings(Platform& platform, SettingsRecord& settings, const WindowState& window) {
    // The window's current geometry replaces whatever the record held, so a save always stores
    // what is on screen.
    std::copy(std::begin(window.columnWidth), std::end(window.columnWidth),
              std::begin(settings.columnWidth));
    settings.windowLeft = window.left;
    settings.windowTop = window.top;
    settings.windowWidth = window.width;
    settings.windowHeight = window.height;
    return platform.WriteSettingsValue(std::as_bytes(std::span(&settings, 1)));
}

void SaveSettingsAtExit(Platform& platform, View& view, SettingsRecord& settings,
                        const WindowState& window, SettingsLoadOutcome loaded,
                        ExitRequest request) {
    // Only ReadFailed skips the save. NotFound and SizeMismatch still save, which replaces a
    // record of a different size with the current one.
    if (loaded == SettingsLoadOutcome::ReadFailed) {
        view.PrintErrorLine(std::string(kProductName) + ": " + kSettingsUnreadKept +
                            platform.SettingsPlace() + kSettingsUnreadKeptEnd);
        return;
    }
    const StoreResult result = SaveSettings(platform, settings, window);
    if (result) return;
    const std::string text =
        kSettingsNotSaved + platform.SettingsPlace() + ": " + LastErrorText(platform, result.error);
    view.PrintErrorLine(std::string(kProductName) + ": " + text);
    // A stop signal or the end of the session gets no box, because nobody is there to answer it.
    if (request == ExitRequest::User) view.ShowWarningBox(text);
}

}  // namespace tarvex

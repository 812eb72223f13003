#pragma once
// Loading, defaulting and saving the settings record through the platform's store.

#include "core/SettingsRecord.h"

namespace tarvex {

class Platform;

void DefaultSettings(SettingsRecord& settings);

// Fills `settings` from the store or with defaults; says how it went.
SettingsLoadOutcome LoadSettings(Platform& platform, SettingsRecord& settings);

// What the window tells at save time: list column widths and the restored rectangle.
struct WindowState {
    int columnWidth[4];
    int left;
    int top;
    int width;
    int height;
};

// Captures `window` into the record and writes the 248 bytes. Failures are not reported
// to the user; the result is for tests.
bool SaveSettings(Platform& platform, SettingsRecord& settings, const WindowState& window);

}  // namespace tarvex

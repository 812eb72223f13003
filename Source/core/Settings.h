#pragma once
// Loading, defaulting and saving the settings record through the platform's store.

#include "core/SettingsRecord.h"
#include "platform/Platform.h"

namespace tarvex {

class View;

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

// Captures `window` into the record and writes the 248 bytes.
StoreResult SaveSettings(Platform& platform, SettingsRecord& settings, const WindowState& window);

// How a run came to its end.
enum class ExitRequest {
    User,     // "Выход" from the menu or the tray, or the close box
    Outside,  // a stop signal or the end of the desktop session: nobody is there to answer
};

// The save at the end of a run. A stored record that could not be read at start is never
// written over (the user's settings would be lost to defaults). Every save that does not
// happen is told on standard error; a failed write also in a warning box when the user
// ended the program.
void SaveSettingsAtExit(Platform& platform, View& view, SettingsRecord& settings,
                        const WindowState& window, SettingsLoadOutcome loaded, ExitRequest request);

}  // namespace tarvex

#pragma once
// Geometry rules of the main window, the status bar and dialog placement.

#include <array>
#include <span>

#include "core/SettingsRecord.h"

namespace tarvex {

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

inline constexpr int kToolbarHeight = 27;
inline constexpr int kStatusBarHeight = 20;
inline constexpr int kMinColumn0Width = 20;

// Right edges of the four status parts for a client width w; the last is -1 (to the end).
std::array<int, 4> StatusPartEdges(int clientWidth);

// Where the list goes in a client area of W x H.
Rect ListViewRect(int clientWidth, int clientHeight, bool toolbarShown);

// Column 0 takes what the recorded widths of columns 1 to 3 leave of the list's client width.
// The width travels as a signed 16-bit quantity (the low 16 bits of the 32-bit difference); a
// width at or below 0 gets a small positive minimum.
int Column0Width(int listClientWidth, const SettingsRecord& settings);

// The tray menu opens with its bottom-right corner at the cursor. A side that would leave the
// screen flips to the other side of the cursor; what still does not fit is pushed inside.
Rect TrayMenuRect(int cursorX, int cursorY, int width, int height, const Rect& screen);

// Centre `dialog` over `reference`, kept inside `workArea`; halves round toward minus infinity.
Rect CenterDialogRect(const Rect& dialog, const Rect& reference, const Rect& workArea);

// The smallest main window that still shows its bars and a few rows.
inline constexpr int kMinWindowWidth = 200;
inline constexpr int kMinWindowHeight = 150;
// How much of the window's top edge must lie on a screen for the user to grab and move it.
inline constexpr int kTitleBarHeight = 24;
inline constexpr int kTitleBarGrip = 100;

// Where the main window opens from the recorded rectangle, which is used unchecked otherwise:
// the size at most a screen's available area and at least the minimum above, the position
// kept when a title bar's worth of the top edge then lies on that screen. When it lies on
// none, the default size is centred on the first screen (the primary). `screens` are the
// available areas; with none known the default size is placed at the default position.
Rect RestoredWindowRect(const Rect& recorded, std::span<const Rect> screens, const Rect& defaults);

}  // namespace tarvex

#include "core/Layout.h"

#include <algorithm>
#include <cstdint>

namespace tarvex {
namespace {

// One axis of the placement: centred over the reference, then pushed back inside the area.
int CenteredInside(int size, int refStart, int refSize, int areaStart, int areaSize) {
    int start = refStart + ((refSize - size) >> 1);  // arithmetic shift: rounds toward -inf
    if (start < areaStart) return areaStart;
    if (start + size > areaStart + areaSize) return areaStart + areaSize - size;
    return start;
}

// One axis of the tray menu: ending at the cursor, else starting there, else inside the area.
int BesideCursor(int size, int cursor, int areaStart, int areaSize) {
    const int64_t areaEnd = int64_t{areaStart} + areaSize;
    int64_t start = int64_t{cursor} - size;
    if (start < areaStart) start = cursor;
    if (start + size > areaEnd) start = areaEnd - size;
    return static_cast<int>(std::max<int64_t>(start, areaStart));
}

// One side of the size: at least the minimum, at most what the screen offers.
int FittedLength(int recorded, int minimum, int available) {
    return std::min(std::max(recorded, minimum), available);
}

// Whether the window's top edge, `width` wide, shows a title bar's worth on `screen`.
bool TitleBarOn(const Rect& screen, int left, int top, int width) {
    const int64_t grip = std::min(width, kTitleBarGrip);
    const int64_t visibleLeft = std::max<int64_t>(left, screen.left);
    const int64_t visibleRight =
        std::min<int64_t>(int64_t{left} + width, int64_t{screen.left} + screen.width);
    return visibleRight - visibleLeft >= grip && top >= screen.top &&
           int64_t{top} + kTitleBarHeight <= int64_t{screen.top} + screen.height;
}

}  // namespace

std::array<int, 4> StatusPartEdges(int clientWidth) {
    return {18, clientWidth - 210, clientWidth - 100, -1};
}

Rect ListViewRect(int clientWidth, int clientHeight, bool toolbarShown) {
    const int top = toolbarShown ? kToolbarHeight : 0;
    // A client area shorter than the bars (a minimised window) leaves no room, not less.
    const int height = std::max(0, clientHeight - top - kStatusBarHeight);
    return {0, top, clientWidth, height};
}

int Column0Width(int listClientWidth, const SettingsRecord& settings) {
    // Stored widths are used unchecked: the difference wraps in 32 bits, never overflows.
    const uint32_t difference = static_cast<uint32_t>(listClientWidth) -
                                static_cast<uint32_t>(settings.columnWidth[3]) -
                                static_cast<uint32_t>(settings.columnWidth[2]) -
                                static_cast<uint32_t>(settings.columnWidth[1]);
    const auto width = static_cast<int16_t>(static_cast<uint16_t>(difference & 0xFFFFu));
    return width <= 0 ? kMinColumn0Width : width;
}

Rect TrayMenuRect(int cursorX, int cursorY, int width, int height, const Rect& screen) {
    return {BesideCursor(width, cursorX, screen.left, screen.width),
            BesideCursor(height, cursorY, screen.top, screen.height), width, height};
}

Rect CenterDialogRect(const Rect& dialog, const Rect& reference, const Rect& workArea) {
    return {CenteredInside(dialog.width, reference.left, reference.width, workArea.left,
                           workArea.width),
            CenteredInside(dialog.height, reference.top, reference.height, workArea.top,
                           workArea.height),
            dialog.width, dialog.height};
}

Rect RestoredWindowRect(const Rect& recorded, std::span<const Rect> screens, const Rect& defaults) {
    if (screens.empty()) return defaults;
    for (const Rect& screen : screens) {
        const int width = FittedLength(recorded.width, kMinWindowWidth, screen.width);
        const int height = FittedLength(recorded.height, kMinWindowHeight, screen.height);
        if (TitleBarOn(screen, recorded.left, recorded.top, width)) {
            return {recorded.left, recorded.top, width, height};
        }
    }
    const Rect& primary = screens.front();
    const int width = FittedLength(defaults.width, kMinWindowWidth, primary.width);
    const int height = FittedLength(defaults.height, kMinWindowHeight, primary.height);
    return {primary.left + (primary.width - width) / 2, primary.top + (primary.height - height) / 2,
            width, height};
}

}  // namespace tarvex

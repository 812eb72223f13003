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

}  // namespace tarvex

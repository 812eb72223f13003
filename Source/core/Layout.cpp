#include "core/Layout.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace tarvex {
namespace {

// One axis of the placement: centred over the reference, then pushed back inside the area.
int CenteredInside(int size, int refStart, int refSize, int areaStart, int areaSize) {
    int start = refStart + ((refSize - size) >> 1);  // arithmetic shift: rounds toward -inf
    if (start < areaStart) return areaStart;
    if (start + size > areaStart + areaSize) return areaStart + areaSize - size;
    return start;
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
    // Stored widths are used unchecked, so the sum is taken in 64 bits.
    const int64_t width = int64_t{listClientWidth} - settings.columnWidth[3] -
                          settings.columnWidth[2] - settings.columnWidth[1];
    if (width <= 0) return kMinColumn0Width;
    return static_cast<int>(std::min<int64_t>(width, std::numeric_limits<int>::max()));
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

/*
 * Checks the layout arithmetic for the main window, list columns, tray menu, centred dialogs and
 * restored window against tables of expected values. Each test runs one case table through the
 * function under test. Rectangles are compared field by field through ExpectRect, tagged with the
 * case's label.
 */
#include <gtest/gtest.h>

#include <climits>

#include "core/Layout.h"
#include "core/Settings.h"

namespace tarvex {
namespace {

// Compares the four fields one by one, so a failure names the field that differs and the case it
// came from.
void ExpectRect(const Rect& actual, const Rect& expected, const char* what) {
    EXPECT_EQ(actual.left, expected.left) << what;
    EXPECT_EQ(actual.top, expected.top) << what;
    EXPECT_EQ(actual.width, expected.width) << what;
    EXPECT_EQ(actual.height, expected.height) << what;
}

TEST(StatusPartEdges, FollowTheClientWidth) {
    struct Case {
        int width;
        std::array<int, 4> edges;
    };
    // The two inner edges are the width less 210 and the width less 100, so 450 gives 240 and 350.
    // The first edge stays 18 and the last stays -1 at every width. A narrow window gives a
    // negative edge (150 gives -60) rather than a clamped one.
    const Case cases[] = {
        {450, {18, 240, 350, -1}},
        {565, {18, 355, 465, -1}},
        {150, {18, -60, 50, -1}},
    };
    for (const Case& c : cases) EXPECT_EQ(StatusPartEdges(c.width), c.edges) << c.width;
}

TEST(ListViewRect, LeavesRoomForTheBars) {
    struct Case {
        const char* what;
        int width, height;
        bool toolbar;
        Rect expected;
    };
    // The list sits below a 27-pixel toolbar and above a 20-pixel status bar. A height of 400 with
    // the toolbar leaves 400 - 27 - 20 = 353; without it, 380. When the bars take all of the
    // height or more, the height stops at 0 rather than going negative, and the top stays 27.
    const Case cases[] = {
        {"with toolbar", 565, 400, true, {0, 27, 565, 353}},
        {"without toolbar", 565, 400, false, {0, 0, 565, 380}},
        {"just the bars", 565, 47, true, {0, 27, 565, 0}},
        {"minimised", 0, 0, true, {0, 27, 0, 0}},
    };
    for (const Case& c : cases)
        ExpectRect(ListViewRect(c.width, c.height, c.toolbar), c.expected, c.what);
}

TEST(Column0Width, TakesWhatTheRecordedColumnsLeave) {
    struct Case {
        const char* what;
        int listWidth;
        int32_t widths[4];
        int expected;
    };
    // Column 0 gets the list width less the stored widths of columns 1 to 3; its own stored width
    // is ignored. With the defaults, 561 - (164 + 59 + 105) = 233. Only the low 16 bits of the
    // difference count, read as signed, and a result of 0 or less becomes kMinColumn0Width. So 600
    // + 65536 wraps back to 600, and three INT_MAX widths come to -3 in those bits, giving 561 + 3
    // = 564.
    const Case cases[] = {
        {"defaults", 561, {233, 164, 59, 105}, 233},
        {"column 0 width ignored", 561, {-5, 164, 59, 105}, 233},
        {"one pixel left", 329, {233, 164, 59, 105}, 1},
        {"nothing left", 328, {233, 164, 59, 105}, kMinColumn0Width},
        {"narrower than the others", 100, {233, 164, 59, 105}, kMinColumn0Width},
        {"negative stored width", 500, {0, -100, 0, 0}, 600},
        // The width travels as a signed 16-bit quantity: the low 16 bits of the difference.
        {"largest 16-bit width", 32767, {0, 0, 0, 0}, 32767},
        {"low 16 bits read as negative", 32768, {0, 0, 0, 0}, kMinColumn0Width},
        {"minus one", 327, {233, 164, 59, 105}, kMinColumn0Width},
        {"past 65536 wraps", 600, {0, -65536, 0, 0}, 600},
        {"wraps to zero", 65536, {0, 0, 0, 0}, kMinColumn0Width},
        {"huge stored widths", 561, {0, INT_MAX, INT_MAX, INT_MAX}, 564},
        {"huge negative stored widths", 561, {0, INT_MIN, INT_MIN, INT_MIN}, 561},
        {"huge stored widths leaving a negative 16-bit width",
         561,
         {0, INT_MAX, INT_MAX, 1000},
         kMinColumn0Width},
    };
    for (const Case& c : cases) {
        // The record is filled before columnWidth is overwritten, so every other field holds a set
        // value.
        SettingsRecord settings;
        DefaultSettings(settings);
        std::copy(std::begin(c.widths), std::end(c.widths), std::begin(settings.columnWidth));
        EXPECT_EQ(Column0Width(c.listWidth, settings), c.expected) << c.what;
    }
}

TEST(TrayMenuRect, BottomRightCornerAtTheCursorInsideTheScreen) {
    const Rect screen{0, 0, 800, 600};
    struct Case {
        const char* what;
        int x, y, width, height;
        Rect area;
        int left, top;
    };
    // The menu's bottom-right corner goes at the cursor (785 - 197 = 588, 585 - 90 = 495) unless
    // that would cross the area's left or top edge. On such an axis the menu opens from the cursor
    // instead, so x 10 stays 10. A menu too tall for either side is pinned to the area's top:
    // cursor 300 with height 700 gives 0. A corner that lands exactly on the edge, as 197 - 197 =
    // 0, is kept.
    const Case cases[] = {
        {"tray at the bottom right", 785, 585, 197, 90, screen, 588, 495},
        {"at the screen's corner", 800, 600, 197, 90, screen, 603, 510},
        {"tray at the top left: opens below and right", 10, 5, 197, 90, screen, 10, 5},
        {"tray at the top right: opens below", 790, 5, 197, 90, screen, 593, 5},
        {"tray at the bottom left: opens above", 10, 590, 197, 90, screen, 10, 500},
        {"taller than the screen", 400, 300, 197, 700, screen, 203, 0},
        {"second screen", 1900, 1060, 197, 90, {800, 0, 1120, 1080}, 1703, 970},
        {"fits exactly", 197, 90, 197, 90, screen, 0, 0},
    };
    for (const Case& c : cases) {
        ExpectRect(TrayMenuRect(c.x, c.y, c.width, c.height, c.area),
                   {c.left, c.top, c.width, c.height}, c.what);
    }
}

TEST(CenterDialogRect, CentresOverTheReferenceInsideTheWorkArea) {
    const Rect workArea{0, 0, 1920, 1040};
    struct Case {
        const char* what;
        Rect dialog, reference, area;
        int left, top;
    };
    // The left edge is the reference's left plus half the width difference, rounded toward minus
    // infinity: 500 + floor((200 - 301) / 2) = 449. The top edge is found the same way. The result
    // is then pushed inside the work area, right and bottom edges first and left and top last. So
    // a 2000-wide dialog in a 1920-wide area ends at 0 rather than at 1920 - 2000 = -80.
    const Case cases[] = {
        {"centred", {0, 0, 200, 100}, {100, 100, 600, 400}, workArea, 300, 250},
        {"odd difference rounds down", {0, 0, 200, 100}, {100, 100, 601, 401}, workArea, 300, 250},
        {"larger than the reference rounds toward minus infinity",
         {0, 0, 301, 201},
         {500, 500, 200, 100},
         workArea,
         449,
         449},
        {"reference partly off the left edge",
         {0, 0, 300, 200},
         {-300, 100, 400, 300},
         workArea,
         0,
         150},
        {"reference partly off the right edge",
         {0, 0, 300, 200},
         {1800, 100, 400, 300},
         workArea,
         1620,
         150},
        {"reference above the top", {0, 0, 300, 200}, {100, -400, 400, 300}, workArea, 150, 0},
        {"reference below the bottom", {0, 0, 300, 200}, {100, 1000, 400, 300}, workArea, 150, 840},
        {"work area not at the origin",
         {0, 0, 300, 200},
         {0, 0, 200, 100},
         {64, 27, 1856, 1013},
         64,
         27},
        {"dialog wider than the work area keeps its left edge in",
         {0, 0, 2000, 200},
         {0, 0, 1920, 1040},
         workArea,
         0,
         420},
    };
    for (const Case& c : cases)
        ExpectRect(CenterDialogRect(c.dialog, c.reference, c.area),
                   {c.left, c.top, c.dialog.width, c.dialog.height}, c.what);
}

}  // namespace
}  // namespace tarvex

namespace tarvex {
namespace {

// Records that gave a 32767 x 32767 window (4 GB within seconds) or a window off every
// screen, saved again at exit so the next start repeated it.
TEST(RestoredWindowRect, FitsTheRecordedRectangleToTheScreens) {
    // The two screens sit side by side. centred is the default size placed in the middle of the
    // first screen: (1920 - 573) / 2 = 673 and (1050 - 430) / 2 = 310.
    const Rect screens[] = {{0, 0, 1920, 1050}, {1920, 0, 1280, 1024}};
    const Rect defaults{120, 120, 573, 430};
    const Rect centred{673, 310, 573, 430};
    struct Case {
        const char* what;
        Rect recorded;
        Rect expected;
    };
    // A recorded rectangle is kept while it starts on a screen with enough of its title bar
    // showing. Left -400 leaves 173 pixels on screen and is kept; -523 leaves 50 and is not. Top
    // 1026 leaves 24 rows above the bottom of the 1050-high screen and is kept; 1027 leaves 23 and
    // is not. Rejected rectangles, and ones whose arithmetic would overflow, become the default
    // size centred on the first screen. An oversized rectangle is cut to its screen's size and
    // keeps its corner. A zero or negative size becomes 200 x 150.
    const Case cases[] = {
        {"the default rectangle", {120, 120, 573, 430}, {120, 120, 573, 430}},
        {"0x7fffffff x 0x7fffffff", {120, 120, INT_MAX, INT_MAX}, {120, 120, 1920, 1050}},
        {"left and top 2,000,000,000", {2000000000, 2000000000, 573, 430}, centred},
        {"left -5000, top -100", {-5000, -100, 573, 430}, centred},
        {"on the second screen", {2000, 100, 800, 600}, {2000, 100, 800, 600}},
        {"larger than the second screen", {2000, 100, 3000, 3000}, {2000, 100, 1280, 1024}},
        {"partly off the left, 173 px of title bar left",
         {-400, 50, 573, 430},
         {-400, 50, 573, 430}},
        {"partly off the left, 50 px of title bar left", {-523, 50, 573, 430}, centred},
        {"title bar above the screen", {100, -10, 573, 430}, centred},
        {"title bar at the bottom edge", {100, 1026, 573, 430}, {100, 1026, 573, 430}},
        {"title bar cut by the bottom edge", {100, 1027, 573, 430}, centred},
        {"zero and negative size", {100, 100, 0, -5}, {100, 100, 200, 150}},
        {"most negative corner", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, centred},
        {"right edge past the largest int", {INT_MAX - 10, 100, INT_MAX, 100}, centred},
    };
    for (const Case& c : cases) {
        ExpectRect(RestoredWindowRect(c.recorded, screens, defaults), c.expected, c.what);
    }
}

TEST(RestoredWindowRect, ScreenSmallerThanTheMinimumOrNoScreen) {
    const Rect defaults{120, 120, 573, 430};
    // A screen smaller than 200 x 150 gives the whole screen, whatever was recorded. An empty
    // screen list gives the defaults unchanged.
    const Rect tiny[] = {{0, 0, 160, 120}};
    ExpectRect(RestoredWindowRect({0, 0, 573, 430}, tiny, defaults), {0, 0, 160, 120},
               "tiny screen");
    ExpectRect(RestoredWindowRect({5000, 5000, 573, 430}, tiny, defaults), {0, 0, 160, 120},
               "tiny screen, off it");
    ExpectRect(RestoredWindowRect({5000, 5000, 10, 10}, {}, defaults), defaults, "no screen");
}

}  // namespace
}  // namespace tarvex

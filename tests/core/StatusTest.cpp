/*
 * Tests the status and error helpers: CutUtf8's truncation on character boundaries, ShowStatus's
 * printf-style formatting into a view field with a 511-byte limit, ShowWarning stopping the
 * refresh timer while its box is up, and FatalError's caption and body. FakeView records status
 * texts, icons, warnings and the timer's state. A fatal error reaches the test as a thrown
 * FatalStop, whose caption and body are then checked.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/Status.h"
#include "fakes/FakePlatform.h"
#include "fakes/FakeView.h"

namespace tarvex {
namespace {

using test::FakePlatform;
using test::FakeView;
using test::FatalStop;

bool IsValidUtf8Cut(const std::string& text) {
    // A cut text never ends inside a character: the last lead byte's sequence is whole.
    std::size_t i = text.size();
    std::size_t continuation = 0;
    while (i > 0 && (static_cast<unsigned char>(text[i - 1]) & 0xC0) == 0x80) {
        --i;
        ++continuation;
    }
    // An empty text passes; a text made only of continuation bytes has no lead byte and fails.
    if (i == 0) return continuation == 0;
    const auto lead = static_cast<unsigned char>(text[i - 1]);
    // Any lead byte below 0xC0 cannot appear here, since continuation bytes were skipped.
    // Examples: "aЖ" ends with a two-byte lead plus one continuation and passes, while a lead of
    // 0xE0 or above followed by only one continuation fails.
    const std::size_t expected = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    return continuation == expected;
}

// "x😀" at 4 gives "x", because the four-byte emoji needs a limit of 5. For bytes that are not
// UTF-8, the cut backs off at most three bytes looking for a lead, so 5 becomes 2 and 8 becomes 5.
TEST(CutUtf8Test, NeverSplitsACharacter) {
    const struct {
        std::string text;
        std::size_t max;
        std::string cut;
    } cases[] = {
        {"abc", 5, "abc"},
        {"abcdef", 3, "abc"},
        {"aЖ", 2, "a"},
        {"aЖ", 3, "aЖ"},
        {"Ж", 1, ""},
        {"a€b", 3, "a"},
        {"a€b", 4, "a€"},
        {"x😀", 4, "x"},
        {"x😀", 5, "x😀"},
        {"", 0, ""},
        // Bytes that are not UTF-8 (a server's banner, say) lose at most three more bytes.
        {std::string(10, '\x80'), 5, std::string(2, '\x80')},
        {"ab" + std::string(10, '\xBF'), 8, "ab" + std::string(3, '\xBF')},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        CutUtf8(text, c.max);
        EXPECT_EQ(text, c.cut) << c.text << " at " << c.max;
    }
}

TEST(ShowStatusTest, FormatsIntoTheField) {
    FakeView view;
    // The second argument is the status field index and the third is the icon, which
    // view.statusIcon records.
    ShowStatus(view, 1, 4, "Ping :: %s :: Response time %d ms (%d hop%s)", "10.0.0.9", 12, 3, "s");
    EXPECT_EQ(view.status[1], "Ping :: 10.0.0.9 :: Response time 12 ms (3 hops)");
    EXPECT_EQ(view.statusIcon, 4);
    ShowStatus(view, 3, 0, "%s", "Ждать..");
    EXPECT_EQ(view.status[3], "Ждать..");
}

// With 509 'a' plus the two-byte Ж the text is exactly 511 bytes; with 510 'a' it would need 512,
// so Ж is dropped and 510 remain. With 509 'a' plus the three-byte €, € is dropped and 509 remain.
TEST(ShowStatusTest, CutsAt511BytesOnACharacterBoundary) {
    const struct {
        std::string text;
        std::size_t shown;
    } cases[] = {
        {std::string(509, 'a') + "Ж", 511},  // fits exactly
        {std::string(510, 'a') + "Ж", 510},  // the last character would be split
        {std::string(600, 'a'), 511},
        {std::string(509, 'a') + "€", 509},
        {std::string(300, 'a') + std::string(300, 'b'), 511},
    };
    for (const auto& c : cases) {
        FakeView view;
        ShowStatus(view, 1, 5, "%s", c.text.c_str());
        EXPECT_EQ(view.status[1], c.text.substr(0, c.shown));
        EXPECT_TRUE(IsValidUtf8Cut(view.status[1]));
    }
}

// The timer must be off while the box is up and running afterwards with the interval passed in
// (2500), not the 1000 it had before.
TEST(ShowWarningTest, TimerStopsForTheBoxAndRestartsWithTheGivenInterval) {
    FakeView view;
    FakePlatform platform;
    view.StartRefreshTimer(1000);

    ShowWarning(view, platform, 2500, "Только 16 Фильтров можно использовать...");

    ASSERT_EQ(view.warnings.size(), 1u);
    EXPECT_EQ(view.warnings[0], "Только 16 Фильтров можно использовать...");
    EXPECT_FALSE(view.timerRunningDuringWarning[0]);
    EXPECT_TRUE(view.timerRunning);
    EXPECT_EQ(view.timerInterval, 2500u);
}

TEST(ShowWarningTest, StartsTheTimerEvenWhenItWasNotRunning) {
    FakeView view;
    FakePlatform platform;
    ShowWarning(view, platform, 1000, "x");
    EXPECT_TRUE(view.timerRunning);
}

TEST(ShowWarningTest, RefusedRestartIsFatal) {
    FakeView view;
    FakePlatform platform;
    view.refuseTimer = true;
    try {
        ShowWarning(view, platform, 1000, "x");
        ADD_FAILURE() << "no fatal stop";
    } catch (const FatalStop& stop) {
        EXPECT_EQ(stop.caption, "Ошибка Timers()");
        EXPECT_EQ(stop.body, "Процес \nФайл: Supplement\nЛиния 416");
    }
    EXPECT_EQ(view.warnings.size(), 1u);
}

// The caption is "Ошибка " plus the step. The body joins the system text for EACCES, the file
// title taken from the path, and the line number.
TEST(FatalErrorTest, NamesStepSystemTextFileTitleAndLine) {
    FakeView view;
    FakePlatform platform;
    try {
        FatalError(view, platform, "Init_LV()", 77, "/work/main/Source/gui/Init.cpp", EACCES);
        ADD_FAILURE() << "no fatal stop";
    } catch (const FatalStop& stop) {
        EXPECT_EQ(stop.caption, "Ошибка Init_LV()");
        EXPECT_EQ(stop.body,
                  std::string("Процес ") + std::strerror(EACCES) + "\nФайл: Init\nЛиния 77");
    }
}

// A 142-character step is cut so the caption is exactly 127 bytes, still starting "Ошибка x". A
// body of 200 two-byte characters ends at 255 bytes or one fewer, never mid-character.
TEST(FatalErrorTest, CaptionAndBodyAreCutWhole) {
    const std::string longStep(40, 'x');
    const std::string caption = FatalCaption((longStep + std::string(100, 'y') + "()").c_str());
    EXPECT_EQ(caption.size(), 127u);
    EXPECT_EQ(caption.rfind("Ошибка x", 0), 0u);

    std::string cyrillic;
    for (int i = 0; i < 200; ++i) cyrillic += "Ж";
    const std::string body = FatalBody(cyrillic, "Supplement", 1);
    EXPECT_LE(body.size(), 255u);
    EXPECT_GE(body.size(), 254u);
    EXPECT_TRUE(IsValidUtf8Cut(body));
}

// Everything up to the last slash or backslash is dropped, then the extension. A dot inside a
// folder name does not count, and a name that starts with a dot is kept whole.
TEST(FileTitleTest, NoDirectoryNoExtension) {
    const struct {
        const char* path;
        const char* title;
    } cases[] = {
        {"/work/main/Source/core/Supplement.cpp", "Supplement"},
        {"Init", "Init"},
        {"a/b.c/Interface.cpp", "Interface"},
        {"C:\\src\\Tarvex.cpp", "Tarvex"},
        {"dir/.hidden", ".hidden"},
    };
    for (const auto& c : cases) EXPECT_EQ(FileTitle(c.path), c.title) << c.path;
}

// Error number 0 has no system text, so the fixed fallback text is returned instead.
TEST(LastErrorTextTest, SystemTextOrTheFallback) {
    FakePlatform platform;
    EXPECT_EQ(LastErrorText(platform, EPERM), std::strerror(EPERM));
    EXPECT_EQ(LastErrorText(platform, 0), "---Ошибка ???");
}

}  // namespace
}  // namespace tarvex

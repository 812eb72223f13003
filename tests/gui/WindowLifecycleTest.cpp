// Timer, tray tip, minimise, close box and the orderly end.

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <climits>
#include <cstring>

#include "WindowFixture.h"
#include "core/Commands.h"

namespace tarvex::test {
namespace {

using LifecycleTest = WindowFixture;

// Reads back the raw bytes the fake platform kept. If nothing was saved, or the byte count differs
// from the record's size, the result stays zeroed, so comparisons fail instead of reading past the
// data.
SettingsRecord Stored(const FakePlatform& platform) {
    SettingsRecord record{};
    if (platform.storedSettings && platform.storedSettings->size() == sizeof record) {
        std::memcpy(&record, platform.storedSettings->data(), sizeof record);
    }
    return record;
}

TEST_F(LifecycleTest, WindowStartsWhereTheSettingsPutIt) {
    settings.windowLeft = 40;
    settings.windowTop = 50;
    settings.windowWidth = 510;
    settings.windowHeight = 333;
    Build();
    EXPECT_EQ(window->geometry(), QRect(40, 50, 510, 333));
    EXPECT_EQ(window->windowTitle(), "Tarvex");
}

// 0x7fffffff x 0x7fffffff gave a 32767 x 32767 window and gigabytes of memory; left and top of
// 2,000,000,000 or -5000/-100 put it off every screen, and the same rectangle was saved again.
TEST_F(LifecycleTest, RecordedRectangleIsFittedToTheScreenAndSavedFitted) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Centred at 573 x 430 inside the available area: on a 1024 x 768 area at 0,0 this gives 225,
    // 169.
    const QRect centred(screen.x() + (screen.width() - 573) / 2,
                        screen.y() + (screen.height() - 430) / 2, 573, 430);
    struct Case {
        const char* what;
        QRect recorded;
        QRect expected;
    };
    // An oversized window keeps its corner and is cut to the area's size; a window placed off
    // every screen keeps its size and is centred.
    const Case cases[] = {
        {"0x7fffffff x 0x7fffffff", QRect(screen.x() + 20, screen.y() + 20, INT_MAX, INT_MAX),
         QRect(screen.x() + 20, screen.y() + 20, screen.width(), screen.height())},
        {"left and top 2,000,000,000", QRect(2000000000, 2000000000, 573, 430), centred},
        {"left -5000, top -100", QRect(-5000, -100, 573, 430), centred},
    };
    for (const Case& c : cases) {
        settings.windowLeft = c.recorded.x();
        settings.windowTop = c.recorded.y();
        settings.windowWidth = c.recorded.width();
        settings.windowHeight = c.recorded.height();
        Build();
        EXPECT_EQ(window->geometry(), c.expected) << c.what;
        // Exit writes the record, and the saved rectangle must be the fitted one, not the recorded
        // one.
        window->Exit();
        const SettingsRecord stored = Stored(platform);
        EXPECT_EQ(
            QRect(stored.windowLeft, stored.windowTop, stored.windowWidth, stored.windowHeight),
            c.expected)
            << c.what;
        window.reset();
    }
}

// With a stored interval of 0 the list was refreshed every 10 ms however long a refresh took.
// Each read here takes 40 ms on the reader thread: the next tick waits at least 120 ms after it
// has landed.
TEST_F(LifecycleTest, NextRefreshWaitsThreeTimesTheLastRefreshDuration) {
    struct Case {
        uint32_t intervalMs;
        int expectedWaitMs;
    };
    // The expected waits fit the larger of the interval minus 40 and three times 40: 0 and 100
    // both give 120 because 60 and -40 are below 120, and 1000 gives 960.
    for (const Case c : {Case{0, 120}, Case{100, 120}, Case{1000, 960}}) {
        SCOPED_TRACE(c.intervalMs);
        settings.refreshInterval = c.intervalMs;
        Build();
        // Each read is reported as taking 40 ms, however long it really took.
        window->readDuration = [](auto) { return std::chrono::milliseconds(40); };
        auto* timer = window->findChild<QTimer*>(QStringLiteral("702"));
        ASSERT_NE(timer, nullptr);
        const uint32_t ticks = window->Monitor().TickCount();
        // Waits until a tick after construction has landed and the timer has been armed again, so
        // its interval has been computed from the measured read.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return window->Monitor().TickCount() > ticks && !window->Monitor().ReadInFlight() &&
                   timer->isActive();
        }));
        EXPECT_EQ(timer->interval(), c.expectedWaitMs);
        EXPECT_EQ(settings.refreshInterval, c.intervalMs);  // stored as the user set it
        window.reset();
    }
}

// A failed save says so on standard error always, and in a box only to a user who chose
// "Выход": nobody answers a box after a signal or at the end of the session.
TEST_F(LifecycleTest, FailedSaveShowsABoxOnlyWhenTheUserEndedTheProgram) {
    platform.failSettingsWrite = true;
    Build();
    // An exit from outside, such as after a signal, must show no box even though the save failed.
    window->Exit(ExitRequest::Outside);
    EXPECT_TRUE(warnings.isEmpty());
    window.reset();

    Build();
    // The Exit command is the user's own choice, so exactly one warning reaches the presenter.
    window->OnCommand(cmd::Exit);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.front().startsWith(QStringLiteral("Настройки не сохранены в ")));
}

TEST_F(LifecycleTest, ExitSavesTheRecordOnceWithColumnWidthsAndRectangle) {
    BuildShown();
    // Columns 1 and 3 are changed by hand; column 0 must match the captured state and column 2 the
    // starting settings.
    List()->setColumnWidth(1, 123);
    List()->setColumnWidth(3, 77);
    window->setGeometry(60, 70, 520, 380);
    // The geometry change can be applied later, so the test waits until the window reports it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->geometry() == QRect(60, 70, 520, 380); }));
    const WindowState state = window->CaptureWindowState();

    window->Exit();
    // A second Exit must not write the record again.
    window->Exit();

    EXPECT_EQ(platform.settingsWrites, 1);
    ASSERT_TRUE(platform.storedSettings.has_value());
    // The raw record written is 248 bytes long.
    EXPECT_EQ(platform.storedSettings->size(), 248u);
    const SettingsRecord stored = Stored(platform);
    EXPECT_EQ(stored.columnWidth[1], 123);
    EXPECT_EQ(stored.columnWidth[3], 77);
    EXPECT_EQ(stored.columnWidth[0], state.columnWidth[0]);
    EXPECT_EQ(stored.columnWidth[2], settings.columnWidth[2]);
    EXPECT_EQ(QRect(stored.windowLeft, stored.windowTop, stored.windowWidth, stored.windowHeight),
              QRect(60, 70, 520, 380));
    // The tray icon is hidden at exit.
    EXPECT_FALSE(window->findChild<QSystemTrayIcon*>()->isVisible());
}

TEST_F(LifecycleTest, RestoredRectangleIsSavedFromAMaximisedWindow) {
    BuildShown();
    window->setGeometry(30, 40, 450, 350);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->geometry() == QRect(30, 40, 450, 350); }));
    window->showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isMaximized(); }));
    const WindowState state = window->CaptureWindowState();
    // Captured from a maximised window, the state holds the normal rectangle the window had before
    // it was maximised.
    EXPECT_EQ(QRect(state.left, state.top, state.width, state.height), QRect(30, 40, 450, 350));
}

TEST_F(LifecycleTest, CloseBoxFollowsMinimizeOnClose) {
    settings.minimizeOnClose = 1;
    BuildShown();
    window->close();
    // A close that only minimises or hides the window ends nothing, so no settings are written.
    EXPECT_EQ(platform.settingsWrites, 0);
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        EXPECT_FALSE(window->isVisible());
    } else {
        // Without a tray the window must stay reachable.
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->isMinimized());
    }

    // The window reads the fixture's record when the close box is used, so clearing the flag here
    // makes the next close end the program and write the settings once.
    settings.minimizeOnClose = 0;
    window->close();
    EXPECT_EQ(platform.settingsWrites, 1);
}

TEST_F(LifecycleTest, MinimisingWithoutATrayLeavesAMinimisedWindow) {
    if (QSystemTrayIcon::isSystemTrayAvailable()) GTEST_SKIP() << "a tray is present";
    BuildShown();
    window->showMinimized();
    // Gives the minimise time to take effect before it is checked.
    QTest::qWait(20);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isMinimized());
}

TEST_F(LifecycleTest, SecondCopyShowsOnlyAMinimisedWindow) {
    BuildShown();
    window->ShowFromSecondCopy();
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->isVisible());

    window->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isMinimized(); }));
    window->ShowFromSecondCopy();
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->isVisible());

    window->hide();  // as the close box with minimizeOnClose does
    window->ShowFromSecondCopy();
    // A hidden window stays hidden: a second copy restores a window that is minimised, not one
    // that was hidden.
    EXPECT_FALSE(window->isVisible());
}

TEST_F(LifecycleTest, ShowWindowCommandShowsAHiddenWindowNormal) {
    BuildShown();
    window->hide();
    window->OnCommand(cmd::ShowWindow);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
}

TEST_F(LifecycleTest, RefreshTimerTicksTheMonitorAndCanBeReplacedOrStopped) {
    Build();
    const uint32_t first = window->Monitor().TickCount();
    EXPECT_EQ(first, 1u);  // the tick of the construction
    // An interval of 0 makes ticks follow each other as fast as the loop allows.
    ASSERT_TRUE(window->StartRefreshTimer(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Monitor().TickCount() > first; }));
    window->StopRefreshTimer();
    const uint32_t stopped = window->Monitor().TickCount();
    QTest::qWait(10);
    // In the 10 ms after stopping, no further tick may arrive.
    EXPECT_EQ(window->Monitor().TickCount(), stopped);
}

TEST_F(LifecycleTest, TrayTipStartsAsTheNameAndIsCutAt63Characters) {
    // Built without Build so that no read has been awaited before the first tip is checked.
    window = std::make_unique<MainWindow>(platform, settings, SettingsLoadOutcome::Loaded);
    window->Construct();
    auto* tray = window->findChild<QSystemTrayIcon*>();
    ASSERT_NE(tray, nullptr);
    // The first cycle's read lands after the construction has added the icon.
    EXPECT_EQ(tray->toolTip(), "Tarvex");
    WaitForReads();
    // Three connections: the two TCP entries and the one UDP entry of the fixture, UDP being
    // shown.
    EXPECT_EQ(tray->toolTip(), "Tarvex (3 подключений)");

    std::string longTip;
    // Seventy two-byte characters: the cut counts characters, so 63 remain, which is 126 bytes.
    for (int i = 0; i < 70; ++i) longTip += "Ж";
    window->SetTrayTip(longTip);
    EXPECT_EQ(tray->toolTip(), QString(63, QChar(u'Ж')));
}

TEST_F(LifecycleTest, WarningsGoToThePresenterAndTheCyrillicFontCheckStaysQuiet) {
    Build();
    // Construction, including the font check, must raise no warning.
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    // Warning boxes go to the presenter the fixture installed, not to a modal box.
    window->ShowWarningBox("Неверный порт");
    EXPECT_EQ(warnings, QStringList{"Неверный порт"});
}

}  // namespace
}  // namespace tarvex::test

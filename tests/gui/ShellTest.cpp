// The program's shell: single instance, orderly end on signals, the compiled-in images.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>

#include "WindowFixture.h"
#include "gui/app/SignalHandler.h"
#include "gui/app/SingleInstance.h"
#include "gui/app/Tarvex.h"
#include "platform/linux/UniqueFd.h"

namespace tarvex {
namespace {

constexpr int kWaitMs = 3000;

class SingleInstanceTest : public ::testing::Test {
  protected:
    // Removing the server name after each test keeps a leftover socket file from making the next
    // test's Claim see a first copy that is still running.
    void TearDown() override { QLocalServer::removeServer(name_); }

    // The process id and the running test's name keep parallel test runs, and successive tests in
    // one run, from sharing a server name.
    const QString name_ = QStringLiteral("tarvex-shell-test-%1-%2")
                              .arg(::getpid())
                              .arg(QString::fromLatin1(
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name()));
};

TEST_F(SingleInstanceTest, SecondCopyAsksTheFirstToShowAndStops) {
    SingleInstance first(name_);
    int shown = 0;
    first.SetShowHandler([&shown] { ++shown; });
    // Claim returns true only to the copy that took the name; Listening then confirms it accepts
    // connections from later copies.
    ASSERT_TRUE(first.Claim());
    ASSERT_TRUE(first.Listening());

    SingleInstance second(name_);
    // A failed Claim means another copy holds the name: this copy asks that one to show and stops,
    // and it does not listen itself.
    EXPECT_FALSE(second.Claim());
    EXPECT_FALSE(second.Listening());

    // qWaitFor spins the event loop until the first copy has handled the request; the extra 50 ms
    // give a duplicate delivery time to arrive before the count must be exactly one.
    EXPECT_TRUE(QTest::qWaitFor([&shown] { return shown > 0; }, kWaitMs));
    QTest::qWait(50);
    EXPECT_EQ(shown, 1);
}

TEST_F(SingleInstanceTest, ForeignMessageShowsNothing) {
    SingleInstance first(name_);
    int shown = 0;
    first.SetShowHandler([&shown] { ++shown; });
    ASSERT_TRUE(first.Claim());

    QLocalSocket stranger;
    stranger.connectToServer(name_);
    ASSERT_TRUE(stranger.waitForConnected(kWaitMs));
    // These bytes are not the request a second SingleInstance sends, so the first copy must read
    // them without calling the show handler.
    stranger.write("raise\n");
    ASSERT_TRUE(stranger.waitForBytesWritten(kWaitMs));
    // A real request after the foreign one: once it is seen, the foreign one was read too.
    SingleInstance second(name_);
    EXPECT_FALSE(second.Claim());
    EXPECT_TRUE(QTest::qWaitFor([&shown] { return shown > 0; }, kWaitMs));
    QTest::qWait(50);
    // One show, from the real request: the stranger's message added none.
    EXPECT_EQ(shown, 1);
}

// The socket lives in the user's private runtime folder, where no other user can take the
// name first.
TEST(SingleInstanceName, LivesInThePrivateRuntimeFolder) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    // Owner-only permissions, as a private runtime folder has.
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The old value is put back, or the variable unset if it was absent, before any expectation
    // runs, so a failure cannot leave the environment changed for later tests.
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    const QString name = SingleInstance::DefaultServerName();
    if (saved.isNull()) {
        qunsetenv("XDG_RUNTIME_DIR");
    } else {
        qputenv("XDG_RUNTIME_DIR", saved);
    }
    // The name must be a full path whose folder is the runtime folder itself.
    EXPECT_EQ(QFileInfo(name).absolutePath(), QFileInfo(runtime.path()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(name).fileName().startsWith(QStringLiteral("Tarvex-")));
}

TEST_F(SingleInstanceTest, StaleSocketOfACrashedCopyIsTakenOver) {
    // A bound socket that is closed without unlinking: its file stays, nobody answers.
    const QByteArray path = QDir::temp().filePath(name_).toLocal8Bit();
    {
        UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
        ASSERT_TRUE(fd.Valid());
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The zeroed address keeps a terminating zero after the copied path only if the path is
        // shorter than sun_path.
        ASSERT_LT(static_cast<std::size_t>(path.size()), sizeof address.sun_path);
        std::memcpy(address.sun_path, path.constData(), path.size());
        // bind creates the socket file; with no listen and the descriptor closed at the end of the
        // block, connecting to it fails.
        ASSERT_EQ(::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    ASSERT_TRUE(QFile::exists(QString::fromLocal8Bit(path)));

    SingleInstance first(name_);
    // Claim must treat the unanswered file as stale and take the name over instead of acting as a
    // second copy.
    EXPECT_TRUE(first.Claim());
    EXPECT_TRUE(first.Listening());

    // After the takeover the name belongs to a live copy again.
    SingleInstance second(name_);
    EXPECT_FALSE(second.Claim());
}

// Offscreen there is no tray, so a tray start must leave a minimised window to come back to.
class StartTest : public test::WindowFixture {
  protected:
    void TearDown() override { QLocalServer::removeServer(name_); }
    const QString name_ = QStringLiteral("tarvex-shell-start-test-%1").arg(::getpid());
};

TEST_F(StartTest, StartShowsTheWindowNormallyOrMinimised) {
    struct Case {
        bool startInTray;
        bool minimised;
    };
    // A normal start shows a normal window; a tray start without a tray must leave it visible and
    // minimised rather than hidden.
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.startInTray);
        // Without this, a tray start on a system with a tray would hide the window and the
        // minimised case would not hold.
        ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
        Build();
        ShowAtStart(*window, c.startInTray);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->isMinimized(), c.minimised);
        // The window is destroyed so the next case builds a fresh one.
        window.reset();
    }
}

TEST_F(StartTest, SecondCopyBringsBackAWindowStartedInTheTray) {
    Build();
    ShowAtStart(*window, true);
    ASSERT_TRUE(window->isMinimized());
    SingleInstance first(name_);
    // The show handler restores the window the way the program wires it.
    first.SetShowHandler([this] { window->ShowFromSecondCopy(); });
    ASSERT_TRUE(first.Claim());

    SingleInstance second(name_);
    EXPECT_FALSE(second.Claim());
    // The restore happens only after the second copy's message reaches the first, so it is waited
    // for.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window->isMinimized(); }, kWaitMs));
    EXPECT_TRUE(window->isVisible());
}

class SignalHandlerTest : public ::testing::TestWithParam<int> {};

TEST_P(SignalHandlerTest, SignalBecomesOneExitAndTheOldActionComesBack) {
    // The action in place before StopSignals exists is what must come back afterwards.
    struct sigaction before {};
    ASSERT_EQ(::sigaction(GetParam(), nullptr, &before), 0);
    {
        int exits = 0;
        StopSignals stopSignals;
        ASSERT_TRUE(stopSignals.Installed());
        SignalHandler handler(stopSignals, [&exits] { ++exits; });

        // raise delivers the signal at once; the exit callback runs later from the event loop,
        // which qWaitFor keeps spinning.
        ASSERT_EQ(::raise(GetParam()), 0);
        EXPECT_TRUE(QTest::qWaitFor([&exits] { return exits > 0; }, kWaitMs));
        QTest::qWait(50);
        // One signal gives exactly one exit, checked after a further 50 ms.
        EXPECT_EQ(exits, 1);
    }
    struct sigaction after {};
    // The block has ended, so StopSignals and SignalHandler are destroyed and the earlier action
    // must be in place again.
    ASSERT_EQ(::sigaction(GetParam(), nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

// `nohup tarvex` ignores SIGHUP: a hang-up of the terminal must not end the program.
TEST_P(SignalHandlerTest, SignalIgnoredAtStartStaysIgnored) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    // The ignore action is set before StopSignals is created, as nohup leaves it for SIGHUP.
    ASSERT_EQ(::sigaction(GetParam(), &ignore, &before), 0);
    int exits = 0;
    {
        StopSignals stopSignals;
        ASSERT_TRUE(stopSignals.Installed());
        SignalHandler handler(stopSignals, [&exits] { ++exits; });
        ASSERT_EQ(::raise(GetParam()), 0);
        // Time for an exit to arrive if one were queued; the count is checked as zero after the
        // block.
        QTest::qWait(100);
        struct sigaction during {};
        ASSERT_EQ(::sigaction(GetParam(), nullptr, &during), 0);
        EXPECT_EQ(during.sa_handler, SIG_IGN);
    }
    EXPECT_EQ(exits, 0);
    // Puts back whatever action the test runner had.
    ASSERT_EQ(::sigaction(GetParam(), &before, nullptr), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalHandlerTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // The test names are the signal abbreviations without the SIG prefix,
                             // such as TERM, INT and HUP.
                             return std::string(sigabbrev_np(info.param));
                         });

// Counts pixels with any alpha, so a zero means a fully transparent image.
int OpaquePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y).alpha() > 0;
    }
    return count;
}

TEST(ImagesTest, EverySmallImageLoadsAt16Pixels) {
    // Registers the compiled-in resources so that ":/" paths resolve.
    InitResources();
    // The small images are the files named 0 to 13, fourteen in all.
    for (int n = 0; n <= 13; ++n) {
        SCOPED_TRACE(n);
        // With no size requested, the image is loaded at its own size, which must be 16 x 16.
        const QPixmap image(QStringLiteral(":/icons/%1.svg").arg(n));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(16, 16));
        EXPECT_GT(OpaquePixels(image.toImage()), 0) << "blank image";
    }
    // The program's own icon must also render at 32 x 32.
    EXPECT_FALSE(QIcon(QStringLiteral(":/icons/tarvex.svg")).pixmap(32, 32).isNull());
}

}  // namespace
}  // namespace tarvex

// The end of the run while a ping and a web query still wait on the network: the run ends at
// once with exit code 0, saves once, and nothing of the probes outlives the window. The
// sanitizer build runs these too (scripts/test.sh).

#include <QApplication>
#include <QElapsedTimer>

#include "ProbeFixture.h"
#include "core/Commands.h"

namespace tarvex::test {
namespace {

// Well below the ping's own bound: the end did not wait for the probes to give up.
constexpr qint64 kPromptExitMs = 2000;

class ProbeExitTest : public ProbeWindowTest {
  protected:
    // A ping that will get no answer and a web query whose server never answers, both waiting.
    void StartProbesThatHang() {
        ASSERT_TRUE(lab.BuildMuteHost()) << lab.Error();
        ASSERT_TRUE(lab.BuildWebHost()) << lab.Error();
        ASSERT_TRUE(lab.StartServer(QStringLiteral("silent"))) << lab.Error();
        BuildWith({kMuteHost, kWebHost});
        SelectHost(kMuteHost);
        window->OnCommand(cmd::Ping);
        SelectHost(kWebHost);
        window->OnCommand(cmd::WebQuery);
        // Past the probe: the query waits for the reply that never comes.
        QTest::qWait(300);
        ASSERT_EQ(window->Probes().Running(), 2);
    }

    NetLab lab;
};

TEST_F(ProbeExitTest, ExitEndsTheRunAtOnceWithZeroAndOneSave) {
    StartProbesThatHang();
    if (HasFatalFailure()) return;
    QElapsedTimer clock;
    QTimer::singleShot(0, window.get(), [&] {
        clock.start();
        window->Exit(ExitRequest::Outside);
    });
    const int code = QApplication::exec();
    const qint64 took = clock.elapsed();
    EXPECT_EQ(code, 0);
    EXPECT_LT(took, kPromptExitMs);
    EXPECT_EQ(window->Probes().Running(), 0);
    EXPECT_EQ(platform.settingsWrites, 1);
    // Nothing arrives late, and the window goes without trouble.
    QTest::qWait(100);
    EXPECT_EQ(platform.settingsWrites, 1);
    window.reset();
    QTest::qWait(100);
}

TEST_F(ProbeExitTest, WindowDestroyedWithoutExitStopsItsProbes) {
    StartProbesThatHang();
    if (HasFatalFailure()) return;
    QElapsedTimer clock;
    clock.start();
    window.reset();
    EXPECT_LT(clock.elapsed(), kPromptExitMs);
    QTest::qWait(100);
}

}  // namespace
}  // namespace tarvex::test

// Ping (command 1207) against real hosts: loopback, a host three routed hops away, a host that
// drops echo requests; and the two kinds of ICMP socket.

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include "ProbeFixture.h"
#include "core/Commands.h"
#include "core/Probes.h"
#include "platform/Probes.h"

namespace tarvex::test {
namespace {

// Fixture for the ping command: each test builds the hosts it needs in `lab`, fills the window
// with them, then pings a selected row through the window's command path.
class PingTest : public ProbeWindowTest {
  protected:
    // Pings the host's row and waits for the result; false when none came.
    bool PingAndWait(const char* host) {
        // The spy exists before the command is issued, so the PingDone that ends this ping is
        // counted.
        QSignalSpy done(&window->Probes(), &ProbeThreads::PingDone);
        SelectHost(host);
        window->OnCommand(cmd::Ping);
        // True only once exactly one PingDone has arrived within kProbeEndWaitMs.
        return QTest::qWaitFor([&] { return done.count() == 1; }, kProbeEndWaitMs);
    }

    NetLab lab;
};

TEST_F(PingTest, LoopbackHostIsOneHopWithoutTheEnding) {
    BuildWith({"127.0.0.1"});
    // Started before the command, so the longest gap covers the whole ping, from start to result.
    UiTimerWatch watch;
    SelectHost("127.0.0.1");
    window->OnCommand(cmd::Ping);
    // The start text is already in field 1 when OnCommand returns, before any result.
    EXPECT_EQ(Field(1), "Пинг :: Пинг хоста   127.0.0.1");
    EXPECT_EQ(Status()->MessageIcon(), StatusIconBusy);
    QSignalSpy done(&window->Probes(), &ProbeThreads::PingDone);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() == 1; }, kProbeEndWaitMs));
    // The loopback reply must say "1 hop" in the singular, with no trailing "s".
    EXPECT_TRUE(QRegularExpression(R"(^Ping :: 127\.0\.0\.1 :: Response time \d+ ms \(1 hop\)$)")
                    .match(Field(1))
                    .hasMatch())
        << Field(1).toStdString();
    EXPECT_EQ(Status()->MessageIcon(), StatusIconResult);
    // The UI timer never stalled for kResponsiveGap or longer while the ping ran.
    EXPECT_LT(watch.LongestGap(), kResponsiveGap);
}

TEST_F(PingTest, HostBehindTwoRoutersIsThreeHops) {
    ASSERT_TRUE(lab.BuildRoutedHost()) << lab.Error();
    BuildWith({kRoutedHost});
    ASSERT_TRUE(PingAndWait(kRoutedHost));
    EXPECT_TRUE(QRegularExpression(R"(^Ping :: 10\.201\.3\.2 :: Response time \d+ ms \(3 hops\)$)")
                    .match(Field(1))
                    .hasMatch())
        << Field(1).toStdString();
    EXPECT_EQ(Status()->MessageIcon(), StatusIconResult);
}

TEST_F(PingTest, HostThatDropsEchoRequestsFailsAfterTheBoundWithoutFreezing) {
    ASSERT_TRUE(lab.BuildMuteHost()) << lab.Error();
    BuildWith({kMuteHost});
    UiTimerWatch watch;
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(PingAndWait(kMuteHost));
    // The failure must come close to the ping's bound. Integer math takes 90 percent, so a 1000 ms
    // bound would ask for at least 900 ms.
    EXPECT_GE(clock.elapsed(), kPingBound.count() * 9 / 10);
    EXPECT_EQ(Field(1), "Ping :: 10.202.1.2 :: Operation failed or timed out");
    EXPECT_EQ(Status()->MessageIcon(), StatusIconError);
    EXPECT_LT(watch.LongestGap(), kResponsiveGap);
}

TEST_F(PingTest, TwoPingsStartedTogetherEachReportTheirOwnHost) {
    ASSERT_TRUE(lab.BuildRoutedHost()) << lab.Error();
    BuildWith({"127.0.0.1", kRoutedHost});
    // Each result as it reaches the status bar (the window's own slot runs first).
    QStringList shown;
    // This slot is connected after the window's own, with the window as context, so Field(1) reads
    // the text just written for this result.
    QObject::connect(&window->Probes(), &ProbeThreads::PingDone, window.get(),
                     [&] { shown << Field(1); });
    SelectHost(kRoutedHost);
    window->OnCommand(cmd::Ping);
    // The second ping's start text replaces the first in field 1, as the next check shows.
    SelectHost("127.0.0.1");
    window->OnCommand(cmd::Ping);
    EXPECT_EQ(Field(1), "Пинг :: Пинг хоста   127.0.0.1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() == 2; }, kProbeEndWaitMs));
    // Sorting removes the order in which the two finished. "Ping :: 10." sorts before "Ping ::
    // 127." because '0' < '2'.
    shown.sort();
    EXPECT_TRUE(QRegularExpression(R"(^Ping :: 10\.201\.3\.2 :: Response time \d+ ms \(3 hops\)$)")
                    .match(shown[0])
                    .hasMatch())
        << shown.join(" | ").toStdString();
    EXPECT_TRUE(QRegularExpression(R"(^Ping :: 127\.0\.0\.1 :: Response time \d+ ms \(1 hop\)$)")
                    .match(shown[1])
                    .hasMatch())
        << shown.join(" | ").toStdString();
}

TEST_F(PingTest, WithoutASelectedRowNothingStarts) {
    BuildWith({"127.0.0.1"});
    const QString before = Field(1);
    window->OnCommand(cmd::Ping);
    EXPECT_EQ(Field(1), before);
    // No probe thread was started.
    EXPECT_EQ(window->Probes().Running(), 0);
}

// The ICMP socket the measurement gets depends on the namespace's ping_group_range.
class IcmpSocketTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!LabUnavailableReason().empty()) GTEST_SKIP() << LabUnavailableReason();
    }

    // Writes the namespace's ping_group_range, which decides whether the measurement can open a
    // datagram ICMP socket.
    static void SetPingGroupRange(const char* range) {
        QFile file(QStringLiteral("/proc/sys/net/ipv4/ping_group_range"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << file.errorString().toStdString();
        ASSERT_GT(file.write(range), 0) << file.errorString().toStdString();
    }

    NetLab lab;
    StopSignal stop;
};

TEST_F(IcmpSocketTest, DatagramSocketWhereTheGroupMayHaveOneElseRawBothCountingHops) {
    ASSERT_TRUE(lab.BuildRoutedHost()) << lab.Error();
    const struct {
        const char* range;
        IcmpSocketKind kind;
    } sockets[] = {{"0 0", IcmpSocketKind::Datagram}, {"1 0", IcmpSocketKind::Raw}};
    const struct {
        const char* host;
        uint32_t hops;
    } hosts[] = {{"127.0.0.1", 1}, {kRoutedHost, 3}};
    for (const auto& socket : sockets) {
        SetPingGroupRange(socket.range);
        for (const auto& host : hosts) {
            const PingMeasurement m = GetRttAndHopCount(Addr(host.host), 128, kPingBound, stop);
            EXPECT_TRUE(m.ok) << host.host << " error " << m.error;
            EXPECT_EQ(m.socket, socket.kind) << socket.range;
            // Loopback counts as one hop and the routed host as three, whichever socket measured.
            EXPECT_EQ(HopCount(m.replyTtl), host.hops) << host.host << " ttl " << m.replyTtl;
        }
    }
}

TEST_F(IcmpSocketTest, WithNeitherSocketTheMeasurementFailsAtOnce) {
    // No group may open a datagram socket, and the child below gives up the root rights that a raw
    // socket needs.
    SetPingGroupRange("1 0");
    // A child without root's rights: no datagram socket for its group, no raw socket.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        // Groups are dropped before the uid, since a process that is no longer root can no longer
        // change its groups. Exit code 2 marks this setup failing, not the measurement.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
            ::setresuid(kNobody, kNobody, kNobody) != 0) {
            ::_exit(2);
        }
        StopSignal childStop;
        const PingMeasurement m =
            GetRttAndHopCount(Addr("127.0.0.1"), 128, std::chrono::seconds(30), childStop);
        ::_exit(!m.ok && m.socket == IcmpSocketKind::None && m.error != 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "could not become nobody (uid 65534)";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(IcmpSocketTest, RaisedStopEndsTheWaitForAnAnswer) {
    ASSERT_TRUE(lab.BuildMuteHost()) << lab.Error();
    // The stop is raised before the call, and the mute host never answers the hour-long wait. Only
    // the stop can end it, and it must report ECANCELED.
    stop.Raise();
    const PingMeasurement m = GetRttAndHopCount(Addr(kMuteHost), 128, std::chrono::hours(1), stop);
    EXPECT_FALSE(m.ok);
    EXPECT_EQ(m.error, ECANCELED);
}

}  // namespace
}  // namespace tarvex::test

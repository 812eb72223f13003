// The window attached to a hostile host: an "ssh" whose agent sends a huge unknown member, a
// flood of new rows, or a million-row list. The window's resident memory stays bounded, the
// rows past the limit are said in the status bar, the UI thread stays free, and going back
// to this machine is at once. No network: the "ssh" is a script running hostile_agent.py.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTextStream>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <thread>

#include "agent/FakeSsh.h"
#include "core/Limits.h"
#include "core/RemoteHost.h"
#include "gui/app/LagProbe.h"
#include "platform/LoopbackSockets.h"

namespace tarvex::test {
namespace {

// The machine is shared with other work: waits are long, and end as soon as things happen.
constexpr int kWaitMs = 180000;
// The faults were gigabytes (1.97 GB for the junk line, 3.7 GB and rising for the flood);
// the rows the window holds at its limit take well under this.
constexpr long kMemoryBoundMb = 300;
// The UI thread's own CPU time between two firings of a 4 ms timer. The faults were seconds;
// what the window does now is a few milliseconds (see the figures printed); this bound is set
// far above them so that a loaded machine cannot fail it.
constexpr double kBusyBoundMs = 250;

long ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// While it lives: the highest resident memory of this process (the window's), sampled by a
// thread of its own, and the UI thread's lateness and busy stretches by the program's
// LagProbe.
class Watch {
  public:
    Watch()
        : report_(dir_.filePath(QStringLiteral("lag"))),
          baseKb_(ResidentKb()),
          peakKb_(baseKb_),
          sampler_([this](std::stop_token stop) {
              while (!stop.stop_requested()) {
                  long now = ResidentKb();
                  long peak = peakKb_.load();
                  while (now > peak && !peakKb_.compare_exchange_weak(peak, now)) {
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          }),
          probe_(std::make_unique<LagProbe>(report_)) {}

    long GrowthMb() const { return (peakKb_.load() - baseKb_) / 1024; }

    // Ends the probe; the worst lateness and the worst busy stretch, in ms.
    std::pair<double, double> Lag() {
        probe_.reset();
        QFile file(report_);
        double worst = 0, busy = 0;
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {-1, -1};
        QTextStream in(&file);
        while (!in.atEnd()) {
            const QStringList f = in.readLine().split(' ');
            if (f.size() < 3) continue;
            worst = std::max(worst, f[1].toDouble() / 1000);
            busy = std::max(busy, f[2].toDouble() / 1000);
        }
        return {worst, busy};
    }

    // The figures, for the report, and the checks that hold whatever the machine.
    void Check(const char* name) {
        const auto [worst, busy] = Lag();
        std::printf(
            "[ FIGURES  ] %s: resident +%ld MB at peak (from %ld MB), UI thread worst "
            "lateness %.1f ms, worst busy stretch %.1f ms\n",
            name, GrowthMb(), baseKb_ / 1024, worst, busy);
        EXPECT_LT(GrowthMb(), kMemoryBoundMb);
        EXPECT_GE(busy, 0);
        EXPECT_LT(busy, kBusyBoundMs);
    }

  private:
    QTemporaryDir dir_;
    QString report_;
    long baseKb_;
    std::atomic<long> peakKb_;
    std::jthread sampler_;
    std::unique_ptr<LagProbe> probe_;
};

std::string Agent(const std::string& arguments) {
    return "exec python3 '" TARVEX_AGENT_TEST_DIR "/hostile_agent.py' " + arguments;
}

QString LimitText() { return QString::fromStdString(RowLimitText("ops@web1", kRemoteRowLimit)); }

// A file the agent makes once it has written everything.
struct Marker {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("done"));
    std::string Argument() const { return "'" + path.toStdString() + "'"; }
    bool Exists() const { return QFile::exists(path); }
};

TEST(HostileStream, AHugeUnknownMemberIsPassedOverWithoutMemory) {
    Watch watch;
    FakeHost host(Agent("junk 62"));
    MainWindow* window = host.window.get();
    // The listener after 62 MB of "junk" is shown: the line was read, the junk not kept.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return HasLocalPort(window->Monitor().Rows(), 4321); }, kWaitMs))
        << host.Status().toStdString();
    EXPECT_EQ(window->Monitor().Rows().size(), 1u);
    EXPECT_TRUE(host.Status().contains(QStringLiteral("ops@web1"))) << host.Status().toStdString();
    EXPECT_FALSE(host.Status().contains(QString::fromUtf8("непонятные")));
    watch.Check("junk line of 62 MB");
}

TEST(HostileStream, AFloodOfNewRowsStopsAtTheLimitAndSaysSo) {
    Watch watch;
    Marker done;
    FakeHost host(Agent("flood 400000 " + done.Argument()));
    MainWindow* window = host.window.get();
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.Status() == LimitText(); }, kWaitMs))
        << host.Status().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.Exists(); }, kWaitMs));
    // Whatever more comes, the window lists the limit and no more.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Monitor().Rows().size() == kRemoteRowLimit; },
                                kWaitMs))
        << window->Monitor().Rows().size();
    QTest::qWait(1000);
    EXPECT_EQ(window->Monitor().Rows().size(), kRemoteRowLimit);
    EXPECT_TRUE(HasLocalPort(window->Monitor().Rows(), 4321));
    watch.Check("changes adding 100,000 rows a second, 400,000 in all");
}

TEST(HostileStream, AMillionRowListShowsTheLimitAndTheWindowAnswers) {
    Watch watch;
    Marker done;
    FakeHost host(Agent("list 1000000 " + done.Argument()));
    MainWindow* window = host.window.get();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Monitor().Rows().size() == kRemoteRowLimit; },
                                kWaitMs))
        << window->Monitor().Rows().size() << " " << host.Status().toStdString();
    EXPECT_EQ(host.Status(), LimitText());
    // The list keeps the first rows of the line.
    EXPECT_TRUE(HasLocalPort(window->Monitor().Rows(), 4321));
    watch.Check("a list of 1,000,001 rows");
}

// "Этот компьютер" while a big list is being read and applied: back home at once.
TEST(HostileStream, GoingBackHomeDuringABigListIsAtOnce) {
    const UniqueFd mine = Listener(AF_INET, "127.0.0.1");
    const uint16_t minePort = ntohs(static_cast<uint16_t>(LocalPort(mine)));
    Watch watch;
    // Under the former line limit (64 MB), so that the whole line used to be parsed at once.
    Marker done;
    FakeHost host(Agent("list 300000 " + done.Argument()));
    MainWindow* window = host.window.get();
    // The whole line is written: the window is reading (or applying) it now.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.Exists(); }, kWaitMs));
    ASSERT_FALSE(HasLocalPort(window->Monitor().Rows(), minePort));
    QElapsedTimer took;
    took.start();
    window->DetachFromHost();
    const qint64 detachMs = took.elapsed();
    EXPECT_TRUE(window->AttachedHost().isEmpty());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return HasLocalPort(window->Monitor().Rows(), minePort); }, kWaitMs));
    const qint64 homeMs = took.elapsed();
    std::printf(
        "[ FIGURES  ] back home during a list of 300,001 rows: the command took %lld ms, "
        "this machine's list shown after %lld ms\n",
        static_cast<long long>(detachMs), static_cast<long long>(homeMs));
    // It used to wait for the parse of the whole line (seconds).
    EXPECT_LT(detachMs, 500);
    EXPECT_FALSE(HasLocalPort(window->Monitor().Rows(), 4321));
    QTest::qWait(1000);  // nothing of the host comes back later
    EXPECT_FALSE(HasLocalPort(window->Monitor().Rows(), 4321));
    watch.Check("back home during a list of 300,001 rows");
}

}  // namespace
}  // namespace tarvex::test

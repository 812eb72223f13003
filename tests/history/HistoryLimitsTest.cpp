// New retention limits while the history runs: the running writer takes them, so no open
// connection's span is split, and retention goes by the new limit at once.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>

#include "HistoryFixture.h"
#include "core/ConnectionMonitor.h"
#include "core/HistoryRecorder.h"
#include "core/HostCache.h"
#include "core/Settings.h"
#include "fakes/FakePlatform.h"
#include "fakes/FakeView.h"
#include "gui/history/HistoryService.h"
#include "platform/history/HistoryKeeper.h"

namespace tarvex::test {
namespace {

class HistoryLimitsTest : public HistoryFixture {
  protected:
    HistoryLimitsTest() {
        DefaultSettings(settings);
        monitor.SetHistory(&recorder);
    }

    void Tick() {
        monitor.RefreshTick();
        QCoreApplication::processEvents();
        service.WaitIdle();
    }

    FakePlatform platform;
    FakeView view;
    SettingsRecord settings{};
    HostCache cache;
    ConnectionMonitor monitor{platform, view, settings, cache};
    history::HistoryRecorder recorder{view, [this] { return now; }};
    HistoryService service{recorder, Path(), [this] { return now; }};
};

TEST_F(HistoryLimitsTest, NewLimitsReachTheRunningWriterWithoutSplittingSpans) {
    // Thirty connections that ended five days ago.
    {
        const int64_t then = now - 5 * kDayMs;
        history::HistoryKeeper keeper(Path(), history::PolicyOf({}), [then] { return then; });
        ASSERT_TRUE(keeper.Start());
        ASSERT_TRUE(keeper.Write(Connections(1000, 30, then)));
        ASSERT_TRUE(keeper.Write({}));
    }
    // Fourteen open now.
    for (uint16_t i = 0; i < 14; ++i) {
        platform.tcp.entries.push_back(
            Tcp(5, "10.0.0.2", static_cast<uint16_t>(40000 + i), "10.1.0.9", 443));
    }
    history::HistorySettings limits;
    limits.enabled = true;
    service.Apply(limits);
    Tick();
    const auto spansNow = [this] {
        std::size_t spans = 0;
        for (const history::StoredRow& row : AllRows(Path())) {
            if (row.sighting.lastSeenMs >= now - 60'000) ++spans;
        }
        return spans;
    };
    ASSERT_EQ(spansNow(), 14u);

    // The limits changed again and again, the connections staying open all the while.
    for (const int days : {20, 10, 25, 7, 6}) {
        SCOPED_TRACE(days);
        limits.maxAgeDays = days;
        limits.maxSizeMb = 100 + days;
        service.Apply(limits);
        now += 1000;
        Tick();
        EXPECT_EQ(spansNow(), 14u);
        EXPECT_TRUE(recorder.Recording());
    }
    EXPECT_EQ(AllRows(Path()).size(), 44u) << "six days still keep what ended five days ago";

    // Four days: what ended five days ago goes, by the running writer's retention.
    limits.maxAgeDays = 4;
    service.Apply(limits);
    QElapsedTimer timer;
    timer.start();
    while (AllRows(Path()).size() != 14u && timer.elapsed() < 30000) QThread::msleep(20);
    const std::vector<history::StoredRow> rows = AllRows(Path());
    EXPECT_EQ(rows.size(), 14u);
    EXPECT_TRUE(std::all_of(rows.begin(), rows.end(),
                            [](const history::StoredRow& row) { return row.open; }));
    EXPECT_EQ(service.Settings().maxAgeDays, 4);
}

}  // namespace
}  // namespace tarvex::test

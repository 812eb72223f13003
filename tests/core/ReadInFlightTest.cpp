// The refresh cycle with its reads in flight: a reader the test lands by hand.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "core/ConnectionMonitor.h"
#include "core/ExtendedRows.h"
#include "core/HostCache.h"
#include "core/LookupEngine.h"
#include "core/Settings.h"
#include "fakes/FakePlatform.h"
#include "fakes/FakeView.h"
#include "fakes/SocketDetails.h"

namespace tarvex::test {
namespace {

// Holds each read until the test lands it; the tables are read at landing time.
class HeldReader : public ConnectionReader {
  public:
    explicit HeldReader(Platform& platform) : platform_(platform) {}
    void Start(ReadRequest request, Landed landed) override {
        held_.push_back({std::move(request), std::move(landed)});
        ++started;
    }
    int InFlight() const { return static_cast<int>(held_.size()); }
    const ReadRequest& Request() const { return held_.front().request; }
    void Land() {
        Held next = std::move(held_.front());
        held_.pop_front();
        next.landed(ReadConnections(platform_, next.request));
    }
    int started = 0;

  private:
    struct Held {
        ReadRequest request;
        Landed landed;
    };
    Platform& platform_;
    std::deque<Held> held_;
};

class ReadInFlightTest : public ::testing::Test {
  protected:
    ReadInFlightTest() {
        DefaultSettings(settings);
        platform.tcp.entries = Rows(2);
        monitor.BeginConstruction(SettingsLoadOutcome::NotLoaded);
        monitor.RefreshTick();
        monitor.EndConstruction();
        reader.Land();
    }
    static std::vector<TcpEntry> Rows(int count) {
        std::vector<TcpEntry> out;
        for (int i = 0; i < count; ++i) {
            out.push_back(Tcp(5, "10.0.0.2", static_cast<uint16_t>(40000 + i), "10.0.0.9", 443));
        }
        return out;
    }

    FakePlatform platform;
    FakeView view;
    SettingsRecord settings{};
    HostCache cache;
    HeldReader reader{platform};
    ConnectionMonitor monitor{platform, view, settings, cache, reader};
};

TEST_F(ReadInFlightTest, FirstCycleLandsItsRowsAndScrollsToTop) {
    EXPECT_EQ(view.rows.size(), 2u);
    EXPECT_EQ(view.scrolledToTop, 1);
    EXPECT_EQ(view.trayTip, "Tarvex (2 подключений)");
    EXPECT_FALSE(monitor.ReadInFlight());
}

TEST_F(ReadInFlightTest, TicksWhileAReadRunsAreSkippedNotQueued) {
    platform.tcp.entries = Rows(3);
    monitor.RefreshTick();
    monitor.RefreshTick();
    monitor.RefreshTick();
    EXPECT_EQ(reader.InFlight(), 1);
    EXPECT_EQ(monitor.SkippedTicks(), 2u);
    EXPECT_EQ(monitor.TickCount(), 2u);
    reader.Land();
    EXPECT_EQ(reader.InFlight(), 0);
    EXPECT_EQ(view.rows.size(), 3u);
}

TEST_F(ReadInFlightTest, RebuildCommandsDuringAReadFollowItOnce) {
    monitor.RefreshTick();
    monitor.OnRefreshCommand();
    monitor.RebuildConnectionList();
    EXPECT_EQ(reader.InFlight(), 1);
    platform.tcp.entries = Rows(4);
    reader.Land();  // the tick: probe, counts
    ASSERT_EQ(reader.InFlight(), 1);
    EXPECT_EQ(reader.Request().kind, ReadRequest::Kind::Rebuild);
    reader.Land();
    EXPECT_EQ(reader.InFlight(), 0);
    EXPECT_EQ(view.rows.size(), 4u);
    // Command 741 asked for the counts after its rows.
    EXPECT_EQ(view.status[2], "4/4 соединения ");
}

// Rows built under the old filter are not shown: the command's own rebuild follows at once.
TEST_F(ReadInFlightTest, RowsOfATickUnderOldSettingsGiveWayToTheCommandsRebuild) {
    platform.tcp.entries = Rows(3);
    monitor.RefreshTick();
    settings.hostFilterOn = 1;
    settings.hostFilterAddress = Addr("10.9.9.9");
    monitor.RebuildConnectionList();
    const int shownBefore = view.rowsShown;
    reader.Land();
    EXPECT_EQ(view.rowsShown, shownBefore);
    reader.Land();
    EXPECT_TRUE(view.rows.empty());
    EXPECT_EQ(monitor.LastTcpTableSize(), 4u + 3u * sizeof(TcpEntry));
}

TEST_F(ReadInFlightTest, SelectionAtLandingDecidesTheAutoPause) {
    settings.autoPauseOnSelect = 1;
    platform.tcp.entries = Rows(3);
    monitor.RefreshTick();
    view.selected = {0};  // the user selects while the read runs
    reader.Land();
    EXPECT_EQ(view.rows.size(), 2u);
    // Taken as seen: no rebuild at the next tick either.
    view.selected.clear();
    monitor.RefreshTick();
    reader.Land();
    EXPECT_EQ(view.rows.size(), 2u);
}

TEST_F(ReadInFlightTest, PauseOrResumeDuringAReadActsLikeAPausedTick) {
    platform.tcp.entries = Rows(3);
    monitor.RefreshTick();
    monitor.OnPauseCommand();
    reader.Land();
    EXPECT_EQ(view.rows.size(), 2u);

    // Asked while paused, landed after the resume: still only a probe.
    monitor.RefreshTick();
    EXPECT_TRUE(reader.Request().probeOnly);
    monitor.OnResumeCommand();
    reader.Land();
    EXPECT_EQ(view.rows.size(), 2u);
    EXPECT_EQ(reader.InFlight(), 0);

    // The next tick compares with the last unpaused probe and rebuilds.
    monitor.RefreshTick();
    reader.Land();
    EXPECT_EQ(view.rows.size(), 3u);
}

// Rows are built only when a change can be acted on; a change that becomes due meanwhile
// (here: the selection went away) gets its rows from a rebuild right after.
TEST_F(ReadInFlightTest, ADueChangeWithoutRowsAsksForThem) {
    settings.autoRefresh = 0;
    platform.tcp.entries = Rows(3);
    monitor.RefreshTick();
    EXPECT_FALSE(reader.Request().rowsMayBeDue);
    settings.autoRefresh = 1;
    reader.Land();
    ASSERT_EQ(reader.InFlight(), 1);
    EXPECT_EQ(reader.Request().kind, ReadRequest::Kind::Rebuild);
    reader.Land();
    EXPECT_EQ(view.rows.size(), 3u);
}

TEST_F(ReadInFlightTest, NothingIsAskedOrShownOnceReadingStopped) {
    platform.tcp.entries = Rows(3);
    monitor.RefreshTick();
    monitor.StopReading();
    const int shown = view.rowsShown;
    reader.Land();
    monitor.RefreshTick();
    monitor.OnRefreshCommand();
    EXPECT_EQ(view.rowsShown, shown);
    EXPECT_EQ(reader.InFlight(), 0);
    EXPECT_FALSE(monitor.ReadInFlight());
}

TEST_F(ReadInFlightTest, RequestCarriesCopiesOfTheSettingsAndTheCache) {
    cache.Add(Addr("10.0.0.9"), "peer.example");
    settings.showUdp = 1;
    monitor.RebuildConnectionList();
    settings.showUdp = 0;
    cache.Init();
    EXPECT_EQ(reader.Request().settings.showUdp, 1u);
    ASSERT_NE(reader.Request().cache.NameOf(Addr("10.0.0.9")), nullptr);
    reader.Land();
    EXPECT_EQ(view.rows[0].remote, "peer.example:https");
}

// Lookups are asked for when the rows land, in row order, for the addresses the cache still
// cannot name then: a name that came in while the read ran is not asked for again.
TEST_F(ReadInFlightTest, LandedRowsAskForTheNamesTheCacheStillLacks) {
    struct Recorder : AsyncResolver {
        LookupHandle StartAsync(uint32_t address, bool) override {
            started.push_back(address);
            return static_cast<LookupHandle>(started.size());
        }
        LookupHandle StartAsync6(const Ipv6Address&, bool) override { return 0; }
        std::vector<uint32_t> started;
    } resolver;
    LookupEngine engine{view, settings, cache, resolver};
    monitor.SetLookups(&engine);
    platform.tcp.entries = {Tcp(5, "10.0.0.2", 40000, "192.0.2.3", 443),
                            Tcp(5, "10.0.0.2", 40001, "192.0.2.1", 443),
                            Tcp(5, "10.0.0.2", 40002, "192.0.2.2", 443)};
    monitor.RebuildConnectionList();
    cache.Add(Addr("192.0.2.1"), "one.example");
    reader.Land();
    EXPECT_EQ(resolver.started, (std::vector<uint32_t>{Addr("192.0.2.3"), Addr("192.0.2.2")}));
    EXPECT_EQ(view.rows[1].remote, "192.0.2.1:https") << "built from the cache as it was";
}

}  // namespace
}  // namespace tarvex::test

namespace tarvex::test {
namespace {

// Counters read between ticks: the tick names the rows on screen; a read for every row waits
// for the read in flight and for a rebuild asked for meanwhile, then reaches the rows.
TEST_F(ReadInFlightTest, CountersBetweenTicksWaitTheirTurnAndReachTheRows) {
    platform.details = {Detail(true, 4, "10.0.0.2", 40000, "10.0.0.9", 443, 5, 21),
                        Detail(true, 4, "10.0.0.2", 40001, "10.0.0.9", 443, 5, 22)};
    for (SocketDetail& d : platform.details) {
        d.hasCounters = true;
        d.bytesSent = 100 * d.inode;
    }
    view.rowsOnScreen = 1;
    monitor.SetExtended(true, ExtendedReadOf({}));
    monitor.RebuildConnectionList();
    ASSERT_EQ(reader.Request().snapshotOptions.countersOf.size(), 1u) << "the row on screen";
    reader.Land();
    ASSERT_EQ(view.rows.size(), 2u);
    ASSERT_TRUE(view.rows[0].Extras()->hasCounters);
    EXPECT_FALSE(view.rows[1].Extras()->hasCounters);

    int landings = 0;
    monitor.readLanded = [&landings](std::chrono::microseconds) { ++landings; };
    const uint32_t ticks = monitor.TickCount();
    monitor.RefreshTick();
    bool done = false;
    monitor.ReadCounters(ConnectionMonitor::CounterRows::Listed, [&done] { done = true; });
    monitor.OnRefreshCommand();
    EXPECT_EQ(reader.InFlight(), 1) << "one read at a time";
    reader.Land();
    ASSERT_EQ(reader.InFlight(), 1);
    EXPECT_EQ(reader.Request().kind, ReadRequest::Kind::Rebuild) << "the rebuild goes first";
    reader.Land();
    ASSERT_EQ(reader.InFlight(), 1);
    EXPECT_EQ(reader.Request().kind, ReadRequest::Kind::Counters);
    EXPECT_EQ(reader.Request().snapshotOptions.countersOf.size(), 2u) << "every listed row";
    EXPECT_FALSE(done);
    platform.details[1].bytesSent = 4000;
    monitor.RefreshTick();  // gives way to the counters read
    reader.Land();
    EXPECT_TRUE(done);
    EXPECT_EQ(landings, 3) << "the refresh timer waits for every landing, this one's too";
    EXPECT_EQ(reader.InFlight(), 0);
    ASSERT_TRUE(view.rows[1].Extras()->hasCounters);
    EXPECT_EQ(view.rows[1].Extras()->bytesSent, 4000u);
    EXPECT_EQ(monitor.TickCount(), ticks + 1) << "a counters read is no tick";

    monitor.SetExtended(false);
    bool off = false;
    monitor.ReadCounters(ConnectionMonitor::CounterRows::OnScreen, [&off] { off = true; });
    EXPECT_TRUE(off) << "nothing to read for with the view off";
    EXPECT_EQ(reader.InFlight(), 0);
}

}  // namespace
}  // namespace tarvex::test

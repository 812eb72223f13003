// The lookup bookkeeping, driven by a resolver that only records what was started; the test
// scripts every completion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MonitorFixture.h"
#include "core/LookupEngine.h"

namespace tarvex::test {
namespace {

class RecordingResolver : public AsyncResolver {
  public:
    LookupHandle StartAsync(uint32_t address, bool announced) override {
        if (refuse) return 0;
        started.push_back({address, announced, ++lastHandle});
        return lastHandle;
    }
    LookupHandle StartAsync6(const Ipv6Address& address, bool announced) override {
        if (refuse) return 0;
        started6.push_back({address, announced, ++lastHandle});
        return lastHandle;
    }
    struct Start6 {
        Ipv6Address address;
        bool announced;
        LookupHandle handle;
    };
    struct Start {
        uint32_t address;
        bool announced;
        LookupHandle handle;
    };
    // The handle of the latest start of `address`, 0 when it was never started.
    LookupHandle HandleOf(uint32_t address) const {
        for (auto it = started.rbegin(); it != started.rend(); ++it) {
            if (it->address == address) return it->handle;
        }
        return 0;
    }
    int StartsOf(uint32_t address) const {
        int count = 0;
        for (const Start& s : started) count += s.address == address ? 1 : 0;
        return count;
    }

    bool refuse = false;
    std::vector<Start> started;
    std::vector<Start6> started6;
    LookupHandle lastHandle = 100;
};

class LookupEngineTest : public MonitorFixture {
  protected:
    LookupEngineTest() {
        monitor.SetLookups(&engine);
        engine.SetRebuild([this] { monitor.RebuildConnectionList(); });
    }

    // One established connection to each remote address, then a rebuild.
    void ListConnectionsTo(const std::vector<const char*>& remotes) {
        platform.tcp.entries.clear();
        uint16_t port = 40000;
        for (const char* remote : remotes) {
            platform.tcp.entries.push_back(Tcp(5, "10.0.0.2", port++, remote, 443));
        }
        monitor.RebuildConnectionList();
    }

    void Succeed(const char* address, const char* name) {
        engine.OnLookupDone(resolver.HandleOf(Addr(address)), 0, name, Addr(address));
    }
    void Fail(uint32_t address, int error = lookup_error::kHostNotFound) {
        engine.OnLookupDone(resolver.HandleOf(address), error, {}, address);
    }

    RecordingResolver resolver;
    LookupEngine engine{view, settings, cache, resolver};
};

TEST_F(LookupEngineTest, RowsAskOnceForEachUncachedRemoteAndShowTheNameAfterTheNextRebuild) {
    ListConnectionsTo({"192.0.2.7", "192.0.2.7", "127.0.0.1", "0.0.0.0"});
    EXPECT_EQ(resolver.StartsOf(Addr("192.0.2.7")), 1) << "recorded: not asked twice";
    EXPECT_EQ(resolver.StartsOf(Addr("127.0.0.1")), 0) << "cached";
    EXPECT_EQ(resolver.StartsOf(0), 0);
    EXPECT_FALSE(resolver.started[0].announced);
    EXPECT_EQ(view.rows[0].remote, "192.0.2.7:https");

    view.statusLog.clear();
    Succeed("192.0.2.7", "www.example.org");
    EXPECT_TRUE(view.statusLog.empty()) << "a recorded background lookup is quiet";
    EXPECT_EQ(view.rows[0].remote, "192.0.2.7:https") << "refreshOnResolve is off";
    monitor.RebuildConnectionList();
    EXPECT_EQ(view.rows[0].remote, "www.example.org:https");
    EXPECT_EQ(resolver.started.size(), 1u);
}

TEST_F(LookupEngineTest, RefreshOnResolveShowsTheNameAtOnce) {
    settings.refreshOnResolve = 1;
    ListConnectionsTo({"192.0.2.7"});
    const int shown = view.rowsShown;
    Succeed("192.0.2.7", "www.example.org");
    EXPECT_EQ(view.rowsShown, shown + 1);
    EXPECT_EQ(view.rows[0].remote, "www.example.org:https");
}

TEST_F(LookupEngineTest, HostsFilteredOutAreNotAskedButHiddenByTheViewModeAre) {
    settings.viewAll = 0;
    settings.viewListening = 1;
    ListConnectionsTo({"192.0.2.7"});
    EXPECT_TRUE(view.rows.empty());
    EXPECT_EQ(resolver.StartsOf(Addr("192.0.2.7")), 1);

    settings.hostFilterOn = 1;
    settings.hostFilterAddress = Addr("192.0.2.99");
    ListConnectionsTo({"192.0.2.8"});
    EXPECT_EQ(resolver.StartsOf(Addr("192.0.2.8")), 0);
}

TEST_F(LookupEngineTest, AFailedAddressWaitsUntilTheTickEmptiesTheList) {
    ListConnectionsTo({"192.0.2.7"});
    view.statusLog.clear();
    Fail(Addr("192.0.2.7"));
    EXPECT_TRUE(view.statusLog.empty()) << "a recorded failure is quiet";
    EXPECT_EQ(engine.Failed().Count(), 1);

    for (int i = 0; i < 3; ++i) monitor.RebuildConnectionList();
    EXPECT_EQ(resolver.StartsOf(Addr("192.0.2.7")), 1);

    // Once every 120 ticks, counted from start, and the count starts again.
    for (uint32_t tick = 1; tick < ConnectionMonitor::kFailedLookupsTicks; ++tick) {
        monitor.RefreshTick();
    }
    EXPECT_EQ(engine.Failed().Count(), 1);
    monitor.RefreshTick();
    EXPECT_EQ(engine.Failed().Count(), 0);
    EXPECT_EQ(monitor.TickCount(), 0u);

    monitor.RebuildConnectionList();
    EXPECT_EQ(resolver.StartsOf(Addr("192.0.2.7")), 2);
}

TEST_F(LookupEngineTest, The129thFailureEmptiesTheListAndIsNotKept) {
    settings.maxLookups = 1;
    engine.PendingLookups_Create();
    for (int i = 0; i < 129; ++i) {
        const uint32_t address = Addr(("192.0.2." + std::to_string(i + 1)).c_str());
        engine.RequestAutoLookup(address);
        ASSERT_EQ(engine.Pending().InUse(), 1) << i;
        Fail(address);
        EXPECT_EQ(engine.Failed().Count(), i < 128 ? i + 1 : 0) << i;
    }
    EXPECT_TRUE(view.statusLog.empty());
    engine.RequestAutoLookup(Addr("192.0.2.1"));
    engine.RequestAutoLookup(Addr("192.0.2.129"));
    EXPECT_EQ(resolver.StartsOf(Addr("192.0.2.1")), 2);
    EXPECT_EQ(resolver.StartsOf(Addr("192.0.2.129")), 2) << "unrecorded, but asked";
}

TEST_F(LookupEngineTest, WithOneSlotASecondAddressIsStillLookedUpButItsCompletionIsUnknown) {
    settings.maxLookups = 1;
    engine.PendingLookups_Create();
    engine.RequestAutoLookup(Addr("192.0.2.1"));
    engine.RequestAutoLookup(Addr("192.0.2.2"));
    ASSERT_EQ(resolver.started.size(), 2u);
    EXPECT_EQ(engine.Pending().InUse(), 1);

    // The second completes while the first is in flight: unknown handle, no free slot, so the
    // name is cached without being announced.
    Succeed("192.0.2.2", "two.example");
    EXPECT_EQ(view.statusLog, std::vector<std::string>{"Асинх.маркер не найден"});
    EXPECT_EQ(view.statusIcon, StatusIconError);
    ASSERT_NE(cache.NameOf(Addr("192.0.2.2")), nullptr);

    // Unrecorded, so it is asked again at the next request; with the first done, a slot is
    // free and its success is announced.
    Succeed("192.0.2.1", "one.example");
    engine.RequestAutoLookup(Addr("192.0.2.3"));
    engine.RequestAutoLookup(Addr("192.0.2.4"));
    view.statusLog.clear();
    Succeed("192.0.2.3", "three.example");  // recorded: quiet
    EXPECT_TRUE(view.statusLog.empty());
    Succeed("192.0.2.4", "four.example");
    EXPECT_EQ(view.statusLog, (std::vector<std::string>{"Асинх.маркер не найден",
                                                        "Resolve :: 192.0.2.4 :: four.example"}));
    EXPECT_EQ(view.statusIcon, StatusIconResult);
}

TEST_F(LookupEngineTest, AnUnrecordedFailureIsReportedAndNotListed) {
    settings.maxLookups = 1;
    engine.PendingLookups_Create();
    engine.RequestAutoLookup(Addr("192.0.2.1"));
    engine.RequestAutoLookup(Addr("192.0.2.2"));
    Fail(Addr("192.0.2.2"), lookup_error::kTryAgain);
    EXPECT_EQ(view.statusLog,
              (std::vector<std::string>{"Асинх.маркер не найден",
                                        "Resolve :: Lookup failure :: Non-Authoritative Host or "
                                        "SERVERFAIL"}));
    EXPECT_EQ(engine.Failed().Count(), 0);
}

TEST_F(LookupEngineTest, WithAutoResolveOffNothingIsRequestedAndEveryCompletionIsAnnounced) {
    settings.autoResolve = 0;
    ListConnectionsTo({"192.0.2.7"});
    EXPECT_TRUE(resolver.started.empty());

    engine.StartLookup(Addr("192.0.2.8"), true);
    engine.StartLookup(Addr("192.0.2.9"), true);
    view.statusLog.clear();
    Succeed("192.0.2.8", "eight.example");
    Fail(Addr("192.0.2.9"));
    EXPECT_EQ(view.statusLog,
              (std::vector<std::string>{"Resolve :: 192.0.2.8 :: eight.example",
                                        "Resolve :: Lookup failure :: Host not found"}));
    EXPECT_EQ(engine.Failed().Count(), 0);
}

TEST_F(LookupEngineTest, ResolveCommandAnnouncesItsStartAndIsNeverRecorded) {
    ListConnectionsTo({"192.0.2.7"});
    Succeed("192.0.2.7", "seven.example");
    monitor.RebuildConnectionList();
    const ConnectionRecord record{Addr("10.0.0.2"), Addr("192.0.2.7"), Port(1), Port(2), false};

    // Cached or not, the command asks.
    engine.OnResolveCommand(&record);
    EXPECT_EQ(view.status[1], "Resolve :: Looking up 192.0.2.7");
    EXPECT_EQ(view.statusIcon, StatusIconBusy);
    EXPECT_TRUE(resolver.started.back().announced);
    EXPECT_EQ(engine.Pending().InUse(), 0);

    resolver.refuse = true;
    engine.OnResolveCommand(&record);
    EXPECT_EQ(view.status[1], "Resolve :: Async lookup failure");
    EXPECT_EQ(view.statusIcon, StatusIconError);
}

TEST_F(LookupEngineTest, NoRowZeroAndAllOnesStartNothingAndSayNothing) {
    const ConnectionRecord listening{Addr("10.0.0.2"), 0, Port(22), 0, true};
    engine.OnResolveCommand(nullptr);
    engine.OnResolveCommand(&listening);
    EXPECT_EQ(engine.StartLookup(0xFFFFFFFFu, true), 0u);
    engine.RequestAutoLookup(0xFFFFFFFFu);  // no check of its own: StartLookup refuses it
    EXPECT_TRUE(resolver.started.empty());
    EXPECT_TRUE(view.statusLog.empty());
}

TEST_F(LookupEngineTest, RefusedBackgroundStartsAreSilentAndAskedAgain) {
    resolver.refuse = true;
    ListConnectionsTo({"192.0.2.7"});
    EXPECT_EQ(view.status.count(1), 0u);
    EXPECT_EQ(engine.Pending().InUse(), 0);
    resolver.refuse = false;
    monitor.RebuildConnectionList();
    EXPECT_EQ(resolver.StartsOf(Addr("192.0.2.7")), 1);
}

TEST_F(LookupEngineTest, NamesFillTheCacheWrapToSlotOneAndADuplicateNameIsRefused) {
    settings.autoResolve = 0;
    for (int i = 1; i <= 127; ++i) {
        const std::string address = "192.0.2." + std::to_string(i);
        engine.StartLookup(Addr(address.c_str()), true);
        Succeed(address.c_str(), ("h" + std::to_string(i) + ".example").c_str());
    }
    ASSERT_EQ(cache.NextSlot(), 128);
    EXPECT_EQ(cache.Slot(127).hostName, "h127.example");

    engine.StartLookup(Addr("198.51.100.1"), true);
    Succeed("198.51.100.1", "h5.example");  // already cached under another address
    EXPECT_EQ(cache.NextSlot(), 1);
    EXPECT_EQ(cache.NameOf(Addr("198.51.100.1")), nullptr);
    EXPECT_EQ(view.status[1], "Resolve :: 198.51.100.1 :: h5.example") << "announced all the same";

    engine.StartLookup(Addr("198.51.100.2"), true);
    Succeed("198.51.100.2", "new.example");
    EXPECT_EQ(cache.NextSlot(), 2);
    EXPECT_EQ(cache.Slot(1).hostName, "new.example");
    EXPECT_EQ(cache.Slot(0).hostName, "localhost");
    EXPECT_EQ(cache.NameOf(Addr("192.0.2.1")), nullptr);
}

TEST_F(LookupEngineTest, EveryErrorCodeHasItsText) {
    settings.autoResolve = 0;
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {11001, "Host not found"},
        {11002, "Non-Authoritative Host or SERVERFAIL"},
        {11003, "FORMERR / REFUSED / NOTIMP"},
        {11004, "Valid name, no data record"},
        {10014, "Non valid address space"},
        {10050, "Network down"},
        {10055, "Insufficent buffer space"},
        {10060, "Unknown error identifer"},
        {-3, "Unknown error identifer"},
    };
    for (const auto& c : cases) {
        engine.OnLookupDone(7, c.code, {}, Addr("192.0.2.7"));
        EXPECT_EQ(view.status[1], std::string("Resolve :: Lookup failure :: ") + c.text) << c.code;
        EXPECT_EQ(view.statusIcon, StatusIconError);
    }
}

TEST_F(LookupEngineTest, TheTableIsSizedFromMaxLookupsWithinZeroToTwenty) {
    const struct {
        int32_t maxLookups;
        int slots;
    } cases[] = {{10, 10}, {1, 1}, {0, 0}, {-5, 0}, {20, 20}, {21, 20}, {2000000000, 20}};
    for (const auto& c : cases) {
        settings.maxLookups = c.maxLookups;
        engine.PendingLookups_Create();
        EXPECT_EQ(engine.Pending().Slots(), c.slots) << c.maxLookups;
        EXPECT_EQ(engine.Pending().InUse(), 0);
    }
    // Without slots every lookup runs unrecorded.
    settings.maxLookups = 0;
    engine.PendingLookups_Create();
    engine.RequestAutoLookup(Addr("192.0.2.7"));
    engine.RequestAutoLookup(Addr("192.0.2.7"));
    EXPECT_EQ(resolver.StartsOf(Addr("192.0.2.7")), 2);
}

TEST_F(LookupEngineTest, ANewTableForgetsRecordedLookups) {
    engine.RequestAutoLookup(Addr("192.0.2.7"));
    engine.PendingLookups_Create();
    Succeed("192.0.2.7", "seven.example");
    EXPECT_EQ(view.statusLog, (std::vector<std::string>{"Асинх.маркер не найден",
                                                        "Resolve :: 192.0.2.7 :: seven.example"}));
}

}  // namespace
}  // namespace tarvex::test

// The lookup bookkeeping, driven by a resolver that only records what was started; the test
// scripts every completion.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "MonitorFixture.h"
#include "core/LookupEngine.h"

namespace tarvex::test {
namespace {

class RecordingResolver : public AsyncResolver {
  public:
    // A refused start returns handle 0 and records nothing, so StartsOf counts only accepted
    // starts. Accepted handles count up from 101.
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
    // Counts every accepted start of the address, so a value of 2 shows that a lookup was asked
    // again.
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
    // Giving the engine the monitor's rebuild lets a finished lookup refresh the list when
    // refreshOnResolve is on.
    LookupEngineTest() {
        monitor.SetLookups(&engine);
        engine.SetRebuild([this] { monitor.RebuildConnectionList(); });
    }

    // One established connection to each remote address, then a rebuild.
    void ListConnectionsTo(const std::vector<const char*>& remotes) {
        platform.tcp.entries.clear();
        // Each row gets its own local port, so rows to the same remote stay distinct connections.
        uint16_t port = 40000;
        for (const char* remote : remotes) {
            platform.tcp.entries.push_back(Tcp(5, "10.0.0.2", port++, remote, 443));
        }
        monitor.RebuildConnectionList();
    }

    // Completes the latest start of the address, so the engine sees a handle it issued; error 0
    // means success.
    void Succeed(const char* address, const char* name) {
        engine.OnLookupDone(resolver.HandleOf(Addr(address)), 0, name, Addr(address));
    }
    // An address that was never started gets handle 0.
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
    // With refreshOnResolve off, the name waits for the next rebuild. That rebuild finds the name
    // cached and starts nothing.
    monitor.RebuildConnectionList();
    EXPECT_EQ(view.rows[0].remote, "www.example.org:https");
    EXPECT_EQ(resolver.started.size(), 1u);
}

TEST_F(LookupEngineTest, RefreshOnResolveShowsTheNameAtOnce) {
    settings.refreshOnResolve = 1;
    ListConnectionsTo({"192.0.2.7"});
    const int shown = view.rowsShown;
    Succeed("192.0.2.7", "www.example.org");
    // rowsShown rises by one: the answer itself rebuilds the list once.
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

    // Rebuilds don't retry an address that is in the failed list.
    for (int i = 0; i < 3; ++i) monitor.RebuildConnectionList();
    EXPECT_EQ(resolver.StartsOf(Addr("192.0.2.7")), 1);

    // Once every 120 ticks, counted from start, and the count starts again.
    for (uint32_t tick = 1; tick < ConnectionMonitor::kFailedLookupsTicks; ++tick) {
        monitor.RefreshTick();
    }
    EXPECT_EQ(engine.Failed().Count(), 1);
    // The kFailedLookupsTicks-th tick empties the failed list and resets the tick count, so the
    // next rebuild asks again.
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

TEST_F(LookupEngineTest, WithOneSlotASecondAddressIsStillLookedUpAndItsAnswerIsQuiet) {
    settings.maxLookups = 1;
    engine.PendingLookups_Create();
    engine.RequestAutoLookup(Addr("192.0.2.1"));
    // The second address finds the only slot taken and runs unrecorded. A repeat request for it
    // starts nothing while it is under way.
    engine.RequestAutoLookup(Addr("192.0.2.2"));
    engine.RequestAutoLookup(Addr("192.0.2.2"));
    ASSERT_EQ(resolver.started.size(), 2u) << "under way, unrecorded or not: asked once";
    EXPECT_EQ(engine.Pending().InUse(), 1);
    EXPECT_EQ(engine.Unrecorded().Count(), 1);

    // The second completes while the first is in flight: a background answer like any other.
    Succeed("192.0.2.2", "two.example");
    EXPECT_TRUE(view.statusLog.empty());
    ASSERT_NE(cache.NameOf(Addr("192.0.2.2")), nullptr);
    EXPECT_EQ(engine.Unrecorded().Count(), 0);

    // An unrecorded failure waits in the failed list as a recorded one does.
    engine.RequestAutoLookup(Addr("192.0.2.3"));
    Fail(Addr("192.0.2.3"), lookup_error::kTryAgain);
    Fail(Addr("192.0.2.1"));
    EXPECT_TRUE(view.statusLog.empty());
    EXPECT_TRUE(engine.Failed().Contains(Addr("192.0.2.3")));
    EXPECT_TRUE(engine.Failed().Contains(Addr("192.0.2.1")));
    engine.RequestAutoLookup(Addr("192.0.2.3"));
    EXPECT_EQ(resolver.StartsOf(Addr("192.0.2.3")), 1);
}

TEST_F(LookupEngineTest, TheUsersLookupIsAnsweredWhateverTheTableHolds) {
    settings.maxLookups = 1;
    engine.PendingLookups_Create();
    engine.RequestAutoLookup(Addr("192.0.2.1"));  // the only slot
    // StartLookup with true needs no slot. Both its answer and its failure are written to the
    // status log, and it never enters the failed list.
    engine.StartLookup(Addr("192.0.2.8"), true);
    engine.StartLookup(Addr("192.0.2.9"), true);
    view.statusLog.clear();
    Succeed("192.0.2.8", "eight.example");
    Fail(Addr("192.0.2.9"));
    EXPECT_EQ(view.statusLog,
              (std::vector<std::string>{"Resolve :: 192.0.2.8 :: eight.example",
                                        "Resolve :: Lookup failure :: Host not found"}));
    EXPECT_EQ(engine.Failed().Count(), 0) << "the user's lookups are never listed";
}

TEST_F(LookupEngineTest, AHandleNoTableKnowsIsStillSaid) {
    view.statusLog.clear();
    // Handle 9999 was never issued. The engine reports the unknown handle, then still states the
    // failure with the error icon.
    engine.OnLookupDone(9999, lookup_error::kHostNotFound, {}, Addr("192.0.2.7"));
    EXPECT_EQ(view.statusLog,
              (std::vector<std::string>{"Асинх.маркер не найден",
                                        "Resolve :: Lookup failure :: Host not found"}));
    EXPECT_EQ(view.statusIcon, StatusIconError);
    EXPECT_EQ(engine.Failed().Count(), 0);
}

TEST_F(LookupEngineTest, WithAutoResolveOffNothingIsRequestedAndEveryCompletionIsAnnounced) {
    settings.autoResolve = 0;
    // With autoResolve off a rebuild starts nothing, while lookups started with true behave as
    // before.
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
    // The command's lookup is announced and takes no slot in the table.
    EXPECT_EQ(engine.Pending().InUse(), 0);

    // A refused start is reported in part 1 with the error icon.
    resolver.refuse = true;
    engine.OnResolveCommand(&record);
    EXPECT_EQ(view.status[1], "Resolve :: Async lookup failure");
    EXPECT_EQ(view.statusIcon, StatusIconError);
}

TEST_F(LookupEngineTest, NoRowZeroAndAllOnesStartNothingAndSayNothing) {
    const ConnectionRecord listening{Addr("10.0.0.2"), 0, Port(22), 0, true};
    // Neither a missing record nor a listening record, whose remote address is 0, starts a lookup
    // or writes a status.
    engine.OnResolveCommand(nullptr);
    engine.OnResolveCommand(&listening);
    // StartLookup returns 0 when it refuses an address.
    EXPECT_EQ(engine.StartLookup(0xFFFFFFFFu, true), 0u);
    engine.RequestAutoLookup(0xFFFFFFFFu);  // no check of its own: StartLookup refuses it
    EXPECT_TRUE(resolver.started.empty());
    EXPECT_TRUE(view.statusLog.empty());
}

TEST_F(LookupEngineTest, RefusedBackgroundStartsAreSilentAndAskedAgain) {
    resolver.refuse = true;
    // A refused background start writes no status text and holds no slot. The next rebuild
    // therefore tries again, and that attempt is the first accepted start.
    ListConnectionsTo({"192.0.2.7"});
    EXPECT_EQ(view.status.count(1), 0u);
    EXPECT_EQ(engine.Pending().InUse(), 0);
    resolver.refuse = false;
    monitor.RebuildConnectionList();
    EXPECT_EQ(resolver.StartsOf(Addr("192.0.2.7")), 1);
}

TEST_F(LookupEngineTest, NamesFillTheCacheWrapToSlotOneAndADuplicateNameIsRefused) {
    settings.autoResolve = 0;
    // Slot 0 holds localhost, so 127 names fill slots 1 to 127 and NextSlot reaches 128.
    for (int i = 1; i <= 127; ++i) {
        const std::string address = "192.0.2." + std::to_string(i);
        engine.StartLookup(Addr(address.c_str()), true);
        Succeed(address.c_str(), ("h" + std::to_string(i) + ".example").c_str());
    }
    ASSERT_EQ(cache.NextSlot(), 128);
    EXPECT_EQ(cache.Slot(127).hostName, "h127.example");

    engine.StartLookup(Addr("198.51.100.1"), true);
    // The duplicate name isn't stored under the new address. Even so, the next slot wraps to 1 and
    // the answer is still announced.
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
        // Handle 7 is never issued, so each code also meets the unknown-handle case. Part 1 still
        // ends on the code's own text, and unlisted codes such as 10060 and -3 share one text.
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
        // Recreating the table clamps maxLookups into 0 to 20 slots and starts the table empty.
        engine.PendingLookups_Create();
        EXPECT_EQ(engine.Pending().Slots(), c.slots) << c.maxLookups;
        EXPECT_EQ(engine.Pending().InUse(), 0);
    }
    // Without slots every lookup runs unrecorded, and one under way is not asked again.
    settings.maxLookups = 0;
    engine.PendingLookups_Create();
    engine.RequestAutoLookup(Addr("192.0.2.7"));
    engine.RequestAutoLookup(Addr("192.0.2.7"));
    EXPECT_EQ(resolver.StartsOf(Addr("192.0.2.7")), 1);
    EXPECT_EQ(engine.Unrecorded().Count(), 1);
}

TEST_F(LookupEngineTest, ANewTableForgetsBackgroundLookupsButNotTheUsers) {
    settings.maxLookups = 1;
    engine.PendingLookups_Create();
    engine.RequestAutoLookup(Addr("192.0.2.7"));
    engine.RequestAutoLookup(Addr("192.0.2.6"));  // unrecorded
    engine.StartLookup(Addr("192.0.2.5"), true);
    // Recreating the table forgets both the recorded and the unrecorded background lookups. Their
    // answers then arrive with unknown handles but are still announced. The lookup started with
    // true completes without the unknown-handle message.
    settings.maxLookups = 10;
    engine.PendingLookups_Create();
    view.statusLog.clear();
    Succeed("192.0.2.7", "seven.example");
    Succeed("192.0.2.6", "six.example");
    Succeed("192.0.2.5", "five.example");
    EXPECT_EQ(view.statusLog, (std::vector<std::string>{
                                  "Асинх.маркер не найден", "Resolve :: 192.0.2.7 :: seven.example",
                                  "Асинх.маркер не найден", "Resolve :: 192.0.2.6 :: six.example",
                                  "Resolve :: 192.0.2.5 :: five.example"}));
}

// A resolver that answers from the fake platform's scripted names when the test lets it, as
// the lookup pool would between two events.
class ScriptedResolver : public AsyncResolver {
  public:
    explicit ScriptedResolver(ReverseLookupFunction resolve) : resolve_(std::move(resolve)) {}

    // Queues every start and counts it per address; nothing is refused.
    LookupHandle StartAsync(uint32_t address, bool) override {
        waiting_.push_back({++lastHandle_, address});
        ++starts_[address];
        return lastHandle_;
    }
    // IPv6 starts always fail with handle 0.
    LookupHandle StartAsync6(const Ipv6Address&, bool) override { return 0; }

    // Answers what was asked so far, in order; the answers may ask for more.
    void AnswerWaiting(LookupEngine& engine) {
        // The queue is moved out before answering. Lookups that the answers start through a
        // rebuild then wait for the next round instead of growing the batch being walked.
        const auto batch = std::move(waiting_);
        // A moved-from vector is only known to be valid, not empty, so clear() makes sure the next
        // round starts empty.
        waiting_.clear();
        for (const auto& [handle, address] : batch) {
            const ReverseLookupAnswer answer = resolve_(address);
            engine.OnLookupDone(handle, answer.error, answer.name, answer.address);
        }
    }
    bool Waiting() const { return !waiting_.empty(); }
    int StartsOf(uint32_t address) const {
        const auto it = starts_.find(address);
        return it == starts_.end() ? 0 : it->second;
    }
    int Starts() const {
        int total = 0;
        for (const auto& [address, count] : starts_) total += count;
        return total;
    }

  private:
    ReverseLookupFunction resolve_;
    std::vector<std::pair<LookupHandle, uint32_t>> waiting_;
    std::map<uint32_t, int> starts_;
    // Handles count up from 1.
    LookupHandle lastHandle_ = 0;
};

class ScriptedLookupTest : public MonitorFixture {
  protected:
    ScriptedLookupTest() {
        monitor.SetLookups(&engine);
        engine.SetRebuild([this] { monitor.RebuildConnectionList(); });
    }

    void ListConnectionsTo(const std::vector<uint32_t>& remotes) {
        platform.tcp.entries.clear();
        uint16_t port = 40000;
        for (const uint32_t remote : remotes) {
            // The entry is built with a fixed remote and then given the raw address, so the tests
            // can pass addresses as numbers.
            TcpEntry entry = Tcp(5, "10.0.0.2", port++, "192.0.2.1", 443);
            entry.remoteAddr = remote;
            platform.tcp.entries.push_back(entry);
        }
        monitor.RebuildConnectionList();
    }
    // Answers until nothing waits, at most `rounds` times; the rounds it took.
    int Settle(int rounds = 50) {
        int round = 0;
        // The round cap keeps answers that keep starting lookups from looping forever. A result of
        // 0 or 1 shows that no answer started another.
        while (resolver.Waiting() && round < rounds) {
            resolver.AnswerWaiting(engine);
            ++round;
        }
        return round;
    }
    bool AnyLookupMessage() const {
        for (const std::string& text : view.statusLog) {
            // rfind at position 0 tests for the prefix, so any announced result or failure counts.
            if (text == lookup_text::kUnknownHandle || text.rfind("Resolve ::", 0) == 0)
                return true;
        }
        return false;
    }

    ScriptedResolver resolver{platform.ReverseLookup()};
    LookupEngine engine{view, settings, cache, resolver};
};

// Two addresses answered with one name: the cache keeps the first and refuses the second.
TEST_F(ScriptedLookupTest, AnAddressWhoseNameIsCachedElsewhereWaitsLikeAFailure) {
    const uint32_t first = Addr("192.0.2.7");
    const uint32_t second = Addr("192.0.2.8");
    platform.names->SetName(first, "shared.example");
    platform.names->SetName(second, "shared.example");
    // Both passes share one resolver, so starts are compared with the count taken at the top of
    // each pass. The cache and failed list are reset there too.
    for (const uint32_t refreshOnResolve : {0u, 1u}) {
        SCOPED_TRACE(refreshOnResolve);
        cache.Init();
        engine.EmptyFailedLookups();
        settings.refreshOnResolve = refreshOnResolve;
        const int startsBefore = resolver.StartsOf(second);
        ListConnectionsTo({first, second});
        const int shown = view.rowsShown;

        EXPECT_LE(Settle(), 1) << "the answers kept asking again";
        EXPECT_FALSE(resolver.Waiting());
        EXPECT_EQ(resolver.StartsOf(second), startsBefore + 1);
        EXPECT_TRUE(engine.Failed().Contains(second));
        // With refreshOnResolve on, storing the first address's name rebuilds once. The refused
        // second name causes no rebuild.
        EXPECT_EQ(view.rowsShown, shown + static_cast<int>(refreshOnResolve))
            << "only the stored name rebuilds";

        // Rebuilds and ticks leave it alone, and a selected row stays selected.
        for (int i = 0; i < 5; ++i) {
            monitor.RebuildConnectionList();
            Settle();
        }
        monitor.RefreshTick();  // the first tick sees the table's size as new
        Settle();
        // An unwanted rebuild would show as a change in rowsShown. The selection is also checked
        // to stay on row 0 through the ticks.
        view.selected = {0};
        const int rebuilt = view.rowsShown;
        for (int i = 0; i < 20; ++i) {
            monitor.RefreshTick();
            Settle();
        }
        EXPECT_EQ(view.rowsShown, rebuilt);
        EXPECT_EQ(view.selected, std::vector<int>{0});
        EXPECT_EQ(resolver.StartsOf(second), startsBefore + 1);
        EXPECT_FALSE(AnyLookupMessage());
    }

    // Once the failed list is emptied it is asked again, and again waits.
    while (engine.Failed().Count() != 0) monitor.RefreshTick();
    const int shown = view.rowsShown;
    monitor.RebuildConnectionList();
    EXPECT_LE(Settle(), 1);
    EXPECT_EQ(resolver.StartsOf(second), 3);
    EXPECT_TRUE(engine.Failed().Contains(second));
    EXPECT_EQ(view.rowsShown, shown + 1) << "the rebuild asked for, nothing after";
    EXPECT_EQ(*cache.NameOf(first), "shared.example");
    EXPECT_EQ(cache.NameOf(second), nullptr);
}

// More unnamed hosts than slots: every answer is known, none is an error on screen, and each
// failure waits in the failed list.
TEST_F(ScriptedLookupTest, MoreUnnamedHostsThanSlotsAreAnsweredQuietlyAndFailuresWait) {
    // Two slots serve twelve remotes, so the first two lookups are recorded and the other ten run
    // unrecorded.
    settings.maxLookups = 2;
    engine.PendingLookups_Create();
    std::vector<uint32_t> remotes;
    for (int i = 1; i <= 12; ++i) {
        remotes.push_back(Addr(("192.0.2." + std::to_string(i)).c_str()));
    }
    // Every third has a name; the others are not found.
    for (std::size_t i = 0; i < remotes.size(); i += 3) {
        platform.names->SetName(remotes[i], "h" + std::to_string(i) + ".example");
    }
    ListConnectionsTo(remotes);
    EXPECT_EQ(resolver.Starts(), 12);
    EXPECT_EQ(engine.Pending().InUse(), 2);
    EXPECT_EQ(engine.Unrecorded().Count(), 10);

    Settle();
    EXPECT_FALSE(AnyLookupMessage()) << (view.statusLog.empty() ? "" : view.statusLog.back());
    EXPECT_NE(view.statusIcon, StatusIconError);
    // Indices 0, 3, 6 and 9 get names. The other eight end in the failed list without any status
    // message.
    EXPECT_EQ(engine.Failed().Count(), 8);
    EXPECT_EQ(engine.Pending().InUse(), 0);
    EXPECT_EQ(engine.Unrecorded().Count(), 0);

    for (int i = 0; i < 3; ++i) {
        monitor.RebuildConnectionList();
        Settle();
    }
    // Named addresses are cached and failed ones wait in the failed list, so later rebuilds start
    // nothing.
    EXPECT_EQ(resolver.Starts(), 12) << "nothing asked again at the next rebuilds";
    for (std::size_t i = 0; i < remotes.size(); ++i) {
        EXPECT_EQ(cache.NameOf(remotes[i]) != nullptr, i % 3 == 0) << i;
        EXPECT_EQ(engine.Failed().Contains(remotes[i]), i % 3 != 0) << i;
    }
}

}  // namespace
}  // namespace tarvex::test

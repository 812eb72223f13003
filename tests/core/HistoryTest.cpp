// The history's decisions on plain values: merging refreshes into sighting spans, joining
// batches that wait, what a read gives, retention steps and the recorder's pause.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "MonitorFixture.h"
#include "core/History.h"
#include "core/HistoryRecorder.h"
#include "core/HistorySettings.h"
#include "core/HistoryTable.h"
#include "core/Settings.h"
#include "fakes/FakePlatform.h"

namespace tarvex::test {
namespace {

using history::Batch;
using history::ConnectionKey;
using history::OpenRows;
using history::Sighting;

ConnectionKey Key(uint16_t remotePort, int protocol = kProtocolTcp) {
    return history::Ipv4Key(protocol, Addr("127.0.0.1"), Port(40000), Addr("10.0.0.9"),
                            Port(remotePort));
}

// A sighting at a single instant: first and last seen are equal and the socket is left at its
// default.
Sighting Seen(uint16_t remotePort, uint32_t state, int64_t atMs, std::string name = {}) {
    Sighting s;
    s.key = Key(remotePort);
    s.state = state;
    s.hostName = std::move(name);
    s.firstSeenMs = s.lastSeenMs = atMs;
    return s;
}

Batch BatchOf(std::vector<Sighting> sightings) {
    Batch batch;
    for (auto& s : sightings) history::AddSighting(batch, std::move(s));
    return batch;
}

// A plain stand-in for the stored table: the rows the merge's changes make, in id order.
struct Row {
    int64_t firstSeenMs;
    int64_t lastSeenMs;
    uint32_t state;
    std::string hostName;
    bool open;
};
// open maps each key to its open row's id, socket and state, which is what MergeBatch compares a
// batch against.
struct RowTable {
    std::map<int64_t, Row> rows;
    OpenRows open;
    int64_t nextId = 1;

    // Mirrors a writer applying Changes. Closed rows stop being open. Updates move last-seen time
    // and state. Inserts take the next id and become the open row for their key.
    void Apply(const Batch& batch) {
        const history::Changes changes = history::MergeBatch(batch, open);
        for (const int64_t id : changes.closes) {
            rows.at(id).open = false;
            std::erase_if(open, [id](const auto& kv) { return kv.second.id == id; });
        }
        for (const auto& u : changes.updates) {
            Row& row = rows.at(u.id);
            row.lastSeenMs = u.sighting.lastSeenMs;
            row.state = u.sighting.state;
            // An empty name never clears a known one, which keeps "web" in the one-row test below.
            if (!u.sighting.hostName.empty()) row.hostName = u.sighting.hostName;
        }
        for (const Sighting& s : changes.inserts) {
            rows[nextId] = {s.firstSeenMs, s.lastSeenMs, s.state, s.hostName, true};
            open[s.key] = {nextId++, s.socket, s.state};
        }
    }
};

// A seen key with no open row is inserted, a seen key with an open row updates that id, and an
// open row not seen is closed. With 80 and 443 open as 7 and 8, seeing 80 and 22 updates 7,
// inserts 22 and closes 8.
TEST(HistoryMerge, ChangesOfOneRefreshAgainstTheOpenRows) {
    struct Case {
        const char* name;
        std::vector<uint16_t> seen;  // remote ports this refresh sees
        std::map<uint16_t, int64_t> open;
        std::vector<uint16_t> inserted;
        std::vector<int64_t> updated;
        std::vector<int64_t> closed;
    };
    const std::vector<Case> cases = {
        {"first refresh", {80, 443}, {}, {80, 443}, {}, {}},
        {"still there", {80}, {{80, 7}}, {}, {7}, {}},
        {"gone", {}, {{80, 7}}, {}, {}, {7}},
        {"one stays one goes one comes", {80, 22}, {{80, 7}, {443, 8}}, {22}, {7}, {8}},
        {"nothing at all", {}, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Batch batch;
        for (uint16_t port : c.seen) history::AddSighting(batch, Seen(port, 5, 1000));
        OpenRows open;
        // Open rows here carry only an id; socket and state keep their defaults.
        for (const auto& [port, id] : c.open) open[Key(port)] = {id};

        const history::Changes changes = history::MergeBatch(batch, open);
        std::vector<uint16_t> inserted;
        for (const Sighting& s : changes.inserts) inserted.push_back(s.key.remotePort);
        std::vector<int64_t> updated;
        for (const auto& u : changes.updates) updated.push_back(u.id);
        EXPECT_EQ(inserted, c.inserted);
        EXPECT_EQ(updated, c.updated);
        EXPECT_EQ(changes.closes, c.closed);
    }
}

// Four refreshes of one connection make one row. First seen comes from the first sighting (1000),
// last seen and state from the last seen one (3000, 8), and the name from the one refresh that
// gave it.
TEST(HistoryMerge, AppearingChangingStateAndGoingIsOneRow) {
    RowTable table;
    table.Apply(BatchOf({Seen(443, 3, 1000)}));         // SYN_SENT
    table.Apply(BatchOf({Seen(443, 5, 2000, "web")}));  // established, name known
    table.Apply(BatchOf({Seen(443, 8, 3000)}));         // close wait, name not given again
    table.Apply(BatchOf({}));                           // gone
    ASSERT_EQ(table.rows.size(), 1u);
    const Row& row = table.rows.begin()->second;
    EXPECT_EQ(row.firstSeenMs, 1000);
    EXPECT_EQ(row.lastSeenMs, 3000);
    EXPECT_EQ(row.state, 8u);
    EXPECT_EQ(row.hostName, "web");
    EXPECT_FALSE(row.open);

    // The same ends again later are a new span, not the old row reopened.
    table.Apply(BatchOf({Seen(443, 5, 9000)}));
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.rows.rbegin()->second.firstSeenMs, 9000);
}

// Coalesce folds a later batch into an earlier one. Per key, the earliest first seen is kept, last
// seen and state follow the latest, and a name survives a later sighting without one. Keys seen in
// only some refreshes stay, so 22 ends at 1000 and 53 starts at 2000.
TEST(HistoryMerge, JoinedBatchesLoseNoSightingAndKeepTheSpans) {
    // Three refreshes the writer was behind on, joined, give the rows the three would have.
    const std::vector<Batch> refreshes = {
        BatchOf({Seen(80, 3, 1000), Seen(22, 5, 1000)}),
        BatchOf({Seen(80, 5, 2000, "a"), Seen(53, 5, 2000)}),
        BatchOf({Seen(80, 8, 3000), Seen(53, 5, 3000)}),
    };
    Batch joined = refreshes[0];
    history::Coalesce(joined, refreshes[1]);
    history::Coalesce(joined, refreshes[2]);

    ASSERT_EQ(joined.size(), 3u);
    const Sighting& web = joined.at(Key(80));
    EXPECT_EQ(web.firstSeenMs, 1000);
    EXPECT_EQ(web.lastSeenMs, 3000);
    EXPECT_EQ(web.state, 8u);
    EXPECT_EQ(web.hostName, "a");
    EXPECT_EQ(joined.at(Key(22)).lastSeenMs, 1000);
    EXPECT_EQ(joined.at(Key(53)).firstSeenMs, 2000);
}

// Sightings of one connection's ends, one per refresh, joined as a writer that is behind joins
// them: how many sockets (spans) they are. An inode of 0 is a socket the kernel gives none (in
// TIME_WAIT, or not yet accepted), and a socket in TIME_WAIT never comes back.
TEST(HistoryMerge, ASpanIsOneSocket) {
    struct Step {
        uint32_t state;
        uint64_t socket;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::pair<int64_t, int64_t>> spans;  // first and last sight of each
    };
    // In "after its TIME_WAIT", socket 71 at 1000 and the inode-0 TIME_WAIT sighting at 2000 form
    // one span. Socket 72 at 3000 starts another, because a socket in TIME_WAIT never comes back.
    // Two different nonzero inodes always split, as "another socket" shows.
    const std::vector<Case> cases = {
        {"into TIME_WAIT", {{5, 71}, {11, 0}, {11, 0}}, {{1000, 3000}}},
        {"accepted later", {{5, 0}, {5, 71}}, {{1000, 2000}}},
        {"no identities at all", {{5, 0}, {8, 0}}, {{1000, 2000}}},
        {"another socket", {{5, 71}, {5, 72}, {5, 73}}, {{1000, 1000}, {2000, 2000}, {3000, 3000}}},
        {"after its TIME_WAIT", {{5, 71}, {11, 0}, {5, 72}}, {{1000, 2000}, {3000, 3000}}},
        {"after a TIME_WAIT only", {{11, 0}, {5, 72}}, {{1000, 1000}, {2000, 2000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Batch joined;
        int64_t at = 1000;
        for (const Step& step : c.steps) {
            Sighting s = Seen(443, step.state, at);
            s.socket = step.socket;
            history::Coalesce(joined, BatchOf({s}));
            at += 1000;
        }
        std::vector<std::pair<int64_t, int64_t>> spans;
        for (const auto& [key, s] : joined) spans.emplace_back(s.firstSeenMs, s.lastSeenMs);
        EXPECT_EQ(spans, c.spans);
    }

    // Against the row left open: the first socket goes on in it and ends there, a socket between
    // is stored ended, the latest stays open.
    Batch three;
    for (const uint64_t socket : {71, 72, 73}) {
        // Times 1071, 1072 and 1073 keep the three sockets in that order.
        Sighting s = Seen(443, 5, 1000 + static_cast<int64_t>(socket));
        s.socket = socket;
        history::AddSighting(three, s);
    }
    OpenRows open;
    open[Key(443)] = {7, 71, 5};
    history::Changes changes = history::MergeBatch(three, open);
    ASSERT_EQ(changes.updates.size(), 1u);
    EXPECT_EQ(changes.updates[0].id, 7);
    EXPECT_EQ(changes.closes, std::vector<int64_t>{7});
    ASSERT_EQ(changes.ended.size(), 1u);
    EXPECT_EQ(changes.ended[0].socket, 72u);
    ASSERT_EQ(changes.inserts.size(), 1u);
    EXPECT_EQ(changes.inserts[0].socket, 73u);

    // The row's socket went into TIME_WAIT: a new socket on its ends is a new row.
    open[Key(443)] = {7, 0, 11};
    // Socket 80 on the ends of a TIME_WAIT row gives no update: row 7 is closed and one new row is
    // inserted.
    Sighting fresh = Seen(443, 5, 5000);
    fresh.socket = 80;
    changes = history::MergeBatch(BatchOf({fresh}), open);
    EXPECT_TRUE(changes.updates.empty());
    EXPECT_EQ(changes.closes, std::vector<int64_t>{7});
    EXPECT_EQ(changes.inserts.size(), 1u);
}

// ObservationsOf turns one refresh's tables into a batch stamped with the given time. The same UDP
// socket listed twice counts once (3 TCP plus 1 UDP is 4), and a null UDP table leaves the 3 TCP
// entries. A name is filled in only for a remote address the HostCache holds.
TEST(HistoryObservations, EveryTcpEntryAndUdpSocketWithKnownNames) {
    HostCache cache;
    cache.Add(Addr("10.0.0.9"), "files.example");
    TcpTable tcp{TableStatus::Ok,
                 {Tcp(2, "0.0.0.0", 22, "0.0.0.0", 0), Tcp(5, "10.0.0.2", 40000, "10.0.0.9", 445),
                  Tcp(5, "10.0.0.2", 40001, "10.0.0.8", 443)},
                 0};
    UdpTable udp{TableStatus::Ok, {Udp("0.0.0.0", 53), Udp("0.0.0.0", 53)}, 0};

    const Batch withUdp = history::ObservationsOf(tcp, &udp, cache, 5000);
    EXPECT_EQ(withUdp.size(), 4u) << "a socket listed twice is one connection";
    const Batch tcpOnly = history::ObservationsOf(tcp, nullptr, cache, 5000);
    ASSERT_EQ(tcpOnly.size(), 3u);

    const auto named =
        history::Ipv4Key(kProtocolTcp, Addr("10.0.0.2"), Port(40000), Addr("10.0.0.9"), Port(445));
    ASSERT_TRUE(tcpOnly.contains(named));
    EXPECT_EQ(tcpOnly.at(named).hostName, "files.example");
    EXPECT_EQ(tcpOnly.at(named).key.remotePort, 445);
    EXPECT_EQ(tcpOnly.at(named).firstSeenMs, 5000);
    for (const auto& [key, s] : tcpOnly) {
        if (key != named) {
            EXPECT_EQ(s.hostName, "");
        }
    }
}

// With 30 days and 200 MB at day 100, rows last seen before day 70 are deleted. Trimming starts
// only above 200 MiB (200 << 20 bytes), so 150 MiB is left alone and one byte over is trimmed.
TEST(HistoryRetention, AgeCutoffAndSizeTrim) {
    const auto policy = history::PolicyOf({true, 30, 200});
    constexpr int64_t kDay = 86400000;
    constexpr int64_t kNow = 100 * kDay;
    const auto under = history::PlanRetention(policy, kNow, 150LL << 20);
    EXPECT_EQ(under.deleteSeenBeforeMs, 70 * kDay);
    EXPECT_FALSE(under.trimOldest);
    EXPECT_TRUE(history::PlanRetention(policy, kNow, (200LL << 20) + 1).trimOldest);
    EXPECT_GT(under.rowLimit, 0);
}

// Days or megabytes that are zero, negative or far too large fall back to 30 and 200; in-range
// values such as 7 and 50 are kept.
TEST(HistoryRetention, HandEditedSettingsStayInBounds) {
    struct Case {
        int days, mb, wantDays, wantMb;
    };
    for (const Case& c : std::vector<Case>{
             {7, 50, 7, 50}, {0, 0, 30, 200}, {-3, -1, 30, 200}, {99999, 999999, 30, 200}}) {
        const auto s = history::SanitizedHistorySettings({true, c.days, c.mb});
        EXPECT_EQ(s.maxAgeDays, c.wantDays) << c.days;
        EXPECT_EQ(s.maxSizeMb, c.wantMb) << c.mb;
    }
}

// Keeps every submitted batch so that tests can count them and read their sightings.
class CollectingSink : public history::HistorySink {
  public:
    void Submit(Batch batch) override { batches.push_back(std::move(batch)); }
    std::vector<Batch> batches;
};

class HistoryRecorderTest : public MonitorFixture {
  protected:
    HistoryRecorderTest() { monitor.SetHistory(&recorder); }

    int64_t now = 1000;
    std::shared_ptr<CollectingSink> collected = std::make_shared<CollectingSink>();
    // Binds to the sink's vector, so collected must be declared above it; members are initialized
    // in declaration order.
    std::vector<Batch>& batches = collected->batches;
    // The clock returns the fixture's now, so tests move time by assigning to it.
    history::HistoryRecorder recorder{view, [this] { return now; }};
};

// 2 TCP entries plus 1 UDP socket make the first batch's 3 sightings. The batch after the pause
// command is still submitted and carries that tick's time, 2000.
TEST_F(HistoryRecorderTest, EachTickHandsItsTablesWhileOnPausedOrNot) {
    platform.tcp.entries = Established(2);
    platform.udp.entries = {Udp("0.0.0.0", 53)};
    settings.showUdp = 0;
    monitor.RefreshTick();
    EXPECT_TRUE(batches.empty()) << "history is off by default";

    recorder.Start(collected);
    monitor.RefreshTick();
    monitor.OnPauseCommand();
    now = 2000;
    monitor.RefreshTick();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].size(), 3u) << "UDP sockets are kept even while the list hides them";
    EXPECT_EQ(batches[1].begin()->second.lastSeenMs, 2000);

    recorder.Stop();
    monitor.RefreshTick();
    EXPECT_EQ(batches.size(), 2u);
}

// Each store failure, reported twice, must log one status line, show the error icon and pause the
// recorder. Failed adds the given detail to its line. Start clears the pause for the next case.
TEST_F(HistoryRecorderTest, AFailedFileSaysSoOncePausesAndTheMonitorGoesOn) {
    using history::StoreStatus;
    const std::vector<std::pair<StoreStatus, std::string>> cases = {
        {StoreStatus::Corrupt, history::text::kCorrupt},
        {StoreStatus::Locked, history::text::kLocked},
        {StoreStatus::DiskFull, history::text::kDiskFull},
        {StoreStatus::ReadOnly, history::text::kReadOnly},
        {StoreStatus::TooNew, history::text::kTooNew},
        {StoreStatus::Failed, "История остановлена: I/O error"},
    };
    int connections = 1;
    for (const auto& [status, message] : cases) {
        SCOPED_TRACE(message);
        recorder.Start(collected);
        batches.clear();
        view.statusLog.clear();
        recorder.OnStoreStatus(status, "I/O error");
        recorder.OnStoreStatus(status, "I/O error");
        EXPECT_EQ(view.statusLog, std::vector<std::string>{message});
        EXPECT_EQ(view.statusIcon, StatusIconError);
        EXPECT_TRUE(recorder.Paused());

        // One more connection each round, so a rising rowsShown proves the tick still refreshed
        // the list while nothing was submitted.
        platform.tcp.entries = Established(++connections);
        const int shown = view.rowsShown;
        monitor.RefreshTick();
        EXPECT_TRUE(batches.empty());
        EXPECT_GT(view.rowsShown, shown) << "the list still follows the machine";
    }
    recorder.Start(collected);
    monitor.RefreshTick();
    EXPECT_EQ(batches.size(), 1u) << "switching on again tries again";
}

// Remote shows the cached name, else the address, and the port as a service name. An empty remote
// is "*:*" and a zero IPv4 local address is "*". IPv6 is bracketed, with zeros compressed and zero
// ports shown as 0. State text is empty for UDP. Program and counter columns stay empty without
// hasCounters.
TEST(HistoryTable, ColumnsFollowTheListsRules) {
    SettingsRecord settings{};
    DefaultSettings(settings);
    Sighting web = Seen(443, 5, 0, "web.example");
    web.program = "curl";
    web.hasCounters = true;
    web.bytesSent = 1234;
    Sighting unnamed = Seen(443, 11, 0);
    Sighting listener;
    listener.key = history::Ipv4Key(kProtocolTcp, 0, Port(22), 0, 0);
    listener.state = 2;
    Sighting udp;
    udp.key = history::Ipv4Key(kProtocolUdp, Addr("127.0.0.1"), Port(53), 0, 0);
    Sighting v6;
    v6.key.family = 6;
    v6.key.protocol = kProtocolTcp;
    v6.key.remoteAddr = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    v6.key.remotePort = 8080;
    v6.state = 5;

    struct Case {
        const char* name;
        const Sighting& sighting;
        std::vector<std::string> texts;  // columns 0..6
    };
    const std::vector<Case> cases = {
        {"named",
         web,
         {"web.example:https", "127.0.0.1:40000", "TCP", "Established", "curl", "1234", "0"}},
        {"unnamed", unnamed, {"10.0.0.9:https", "127.0.0.1:40000", "TCP", "Time wait", "", "", ""}},
        {"listener", listener, {"*:*", "*:ssh", "TCP", "Listening", "", "", ""}},
        {"udp", udp, {"*:*", "127.0.0.1:dns", "UDP", "", "", "", ""}},
        {"ipv6", v6, {"[2001:db8::1]:http-proxy", "[::]:0", "TCP", "Established", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int col = 0; col < 7; ++col) {
            EXPECT_EQ(history::HistoryColumnText(c.sighting, col, settings), c.texts[col]) << col;
        }
    }
    settings.serviceNames = 0;
    settings.localhostNames = 1;
    EXPECT_EQ(history::HistoryColumnText(web, history::column::Remote, settings),
              "web.example:443");
    EXPECT_EQ(history::HistoryColumnText(web, history::column::Local, settings), "localhost:40000");
}

// Preset ranges end at now and start 10 minutes, an hour or a day earlier. A custom range given as
// 500 to 100 is swapped to 100 to 500.
TEST(HistoryTable, RangesAndQuickFilter) {
    constexpr int64_t kNow = 10'000'000'000;
    EXPECT_EQ(history::SpanOf(history::Range::TenMinutes, kNow).fromMs, kNow - 600'000);
    EXPECT_EQ(history::SpanOf(history::Range::Hour, kNow).fromMs, kNow - 3'600'000);
    EXPECT_EQ(history::SpanOf(history::Range::Day, kNow).fromMs, kNow - 86'400'000);
    const auto swapped = history::SpanOf(history::Range::Custom, kNow, 500, 100);
    EXPECT_EQ(swapped.fromMs, 100);
    EXPECT_EQ(swapped.toMs, 500);

    const std::vector<std::string> texts = {"web.example:https", "127.0.0.1:40000", "TCP",
                                            "Закрыть"};
    struct Case {
        const char* filter;
        bool passes;
    };
    // A blank filter passes. Otherwise each space-separated word must appear in some column,
    // ignoring ASCII case, so "40000 HTTPS" matches across two columns while "web udp" fails on
    // udp.
    for (const Case& c : std::vector<Case>{{"", true},
                                           {"   ", true},
                                           {"WEB", true},
                                           {"web tcp", true},
                                           {"web udp", false},
                                           {"Закрыть", true},
                                           {"40000 HTTPS", true},
                                           {"ftp", false}}) {
        EXPECT_EQ(history::PassesQuickFilter(texts, c.filter), c.passes) << c.filter;
    }
}

}  // namespace
}  // namespace tarvex::test

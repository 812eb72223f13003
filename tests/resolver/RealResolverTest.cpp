// Lookups through the system's resolver against a real DNS server in the tests' own
// namespace: names reach the rows, failures wait, the user's lookup is announced, and a name
// server that never answers leaves the window working.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ResolverSandbox.h"
#include "core/Commands.h"
#include "core/Settings.h"
#include "fakes/FakePlatform.h"
#include "gui/main/MainWindow.h"
#include "gui/main/StatusBar.h"
#include "platform/LoopbackSockets.h"
#include "platform/linux/LinuxPlatform.h"

namespace tarvex::test {
namespace {

using bench::DnsServer;
using bench::SandboxProblem;
using bench::SandboxReady;
using bench::SilentNameServer;
using Names = std::map<std::string, std::string>;

constexpr int kWaitMs = 30000;

class RealResolverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!SandboxReady()) GTEST_SKIP() << SandboxProblem();
        listener = Listener(AF_INET, "0.0.0.0");
        DefaultSettings(settings);
        settings.showUdp = 0;
        settings.refreshInterval = 3600 * 1000;  // rebuilds only when a test asks
        char pattern[] = "/tmp/tarvex-config-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        configHome = pattern;
    }
    void TearDown() override {
        window.reset();
        if (!configHome.empty()) std::filesystem::remove_all(configHome);
    }

    // A connection from 127.0.0.1 to `remote`, both ends held by the test.
    void ConnectTo(const char* remote) {
        clients.push_back(tarvex::test::ConnectTo(AF_INET, remote, LocalPort(listener)));
        servers.push_back(Accept(listener));
    }

    MainWindow& Build() {
        LinuxPlatformOptions options;
        options.configHome = configHome;
        platform = std::make_unique<LinuxPlatform>(options);
        window = std::make_unique<MainWindow>(*platform, settings, SettingsLoadOutcome::Loaded);
        window->Construct();
        WaitForReads();
        return *window;
    }

    // Reads run on the reader thread: waits until the last one asked for has landed.
    void WaitForReads() {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !window->Monitor().ReadInFlight(); }, kWaitMs));
    }

    // What the list shows, as it shows it.
    QAbstractItemModel* Model() const {
        return window->findChild<QAbstractItemView*>(QStringLiteral("720"))->model();
    }
    QString Field(int field) const {
        return window->findChild<StatusBar*>(QStringLiteral("708"))->FieldText(field);
    }
    // The row whose remote text begins with `host` followed by ":", or -1.
    int RowOf(const QString& host) const {
        for (int row = 0; row < Model()->rowCount(); ++row) {
            if (Model()->index(row, 0).data().toString().startsWith(host + ":")) return row;
        }
        return -1;
    }
    void Select(int row) {
        auto* list = window->findChild<QAbstractItemView*>(QStringLiteral("720"));
        list->selectionModel()->select(Model()->index(row, 0), QItemSelectionModel::ClearAndSelect |
                                                                   QItemSelectionModel::Rows);
    }

    UniqueFd listener;
    std::vector<UniqueFd> clients;
    std::vector<UniqueFd> servers;
    SettingsRecord settings{};
    std::string configHome;
    std::unique_ptr<LinuxPlatform> platform;
    std::unique_ptr<MainWindow> window;
};

TEST_F(RealResolverTest, RowsShowTheServersNamesAtOnceWithRefreshOnResolve) {
    const DnsServer dns(Names{{"127.0.0.2", "alpha.test"},
                              {"127.0.0.3", "beta.test"},
                              {"127.0.0.4", "gamma.example.de"}});
    ASSERT_EQ(dns.Problem(), "");
    for (const char* remote : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"})
        ConnectTo(remote);
    settings.refreshOnResolve = 1;
    Build();

    for (const char* name : {"alpha.test", "beta.test", "gamma.example.de"}) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return RowOf(name) >= 0; }, kWaitMs)) << name;
    }
    // 127.0.0.5 has no name: it stays an address and waits in the failed list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Lookups().Failed().Count() > 0; }, kWaitMs));
    EXPECT_TRUE(window->Lookups().Failed().Contains(Addr("127.0.0.5")));
    EXPECT_GE(RowOf("127.0.0.5"), 0);
    EXPECT_EQ(dns.QueriesFor("127.0.0.5"), 1);

    // Not asked again however often the list is rebuilt, until the list is emptied.
    for (int i = 0; i < 5; ++i) {
        window->OnCommand(cmd::Refresh);
        WaitForReads();
    }
    EXPECT_EQ(dns.QueriesFor("127.0.0.5"), 1);
    // What the tick does once every 120 ticks.
    window->Lookups().EmptyFailedLookups();
    EXPECT_EQ(window->Lookups().Failed().Count(), 0);
    window->OnCommand(cmd::Refresh);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dns.QueriesFor("127.0.0.5") == 2; }, kWaitMs));

    // Names already cached are not asked for again; the listener's 0 never is.
    EXPECT_EQ(dns.QueriesFor("127.0.0.2"), 1);
    EXPECT_EQ(dns.QueriesFor("0.0.0.0"), 0);
}

// Two addresses whose reverse name is the same: the cache keeps the name once, and the other
// address waits in the failed list instead of being asked and rebuilt for again and again.
TEST_F(RealResolverTest, TwoAddressesWithOneNameAreAskedOnceAndDoNotRebuildTheList) {
    const DnsServer dns(Names{{"127.0.0.2", "shared.test"}, {"127.0.0.3", "shared.test"}});
    ASSERT_EQ(dns.Problem(), "");
    ConnectTo("127.0.0.2");
    ConnectTo("127.0.0.3");
    settings.refreshOnResolve = 1;
    settings.refreshInterval = 100;
    Build();
    const auto named = [&](const char* address) {
        return window->Cache().NameOf(Addr(address)) != nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return named("127.0.0.2") || named("127.0.0.3"); }, kWaitMs));
    const char* refused = named("127.0.0.2") ? "127.0.0.3" : "127.0.0.2";

    // Twenty ticks of the running window, counted from a point well before the failed list's
    // own emptying at 120.
    const uint32_t from = window->Monitor().TickCount();
    ASSERT_LT(from, 80u);
    QSignalSpy rebuilds(Model(), &QAbstractItemModel::modelReset);
    // An answer that rebuilds every time keeps reads in flight, and the ticks wait for them.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return window->Monitor().TickCount() >= from + 20; }, kWaitMs));
    WaitForReads();

    EXPECT_EQ(dns.QueriesFor(refused), 1);
    EXPECT_EQ(dns.QueriesFor(named("127.0.0.2") ? "127.0.0.2" : "127.0.0.3"), 1);
    EXPECT_TRUE(window->Lookups().Failed().Contains(Addr(refused)));
    EXPECT_FALSE(named(refused));
    // The stored name's own rebuild may land among them, and another socket of this namespace
    // closing may change the table once; an answer that rebuilds every time makes dozens.
    EXPECT_LE(rebuilds.count(), 2);

    // Rebuilds the user asks for do not ask for it again either.
    for (int i = 0; i < 3; ++i) {
        window->OnCommand(cmd::Refresh);
        WaitForReads();
    }
    EXPECT_EQ(dns.QueriesFor(refused), 1);
    EXPECT_GE(RowOf("shared.test"), 0);
    EXPECT_GE(RowOf(refused), 0);
}

TEST_F(RealResolverTest, WithoutRefreshOnResolveTheNameShowsAtTheNextRebuild) {
    const DnsServer dns(Names{{"127.0.0.2", "alpha.test"}});
    ASSERT_EQ(dns.Problem(), "");
    ConnectTo("127.0.0.2");
    Build();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return window->Cache().NameOf(Addr("127.0.0.2")); }, kWaitMs));
    EXPECT_GE(RowOf("127.0.0.2"), 0);
    EXPECT_EQ(RowOf("alpha.test"), -1);
    window->OnCommand(cmd::Refresh);
    WaitForReads();
    EXPECT_GE(RowOf("alpha.test"), 0);
}

TEST_F(RealResolverTest, TheAnnouncedLookupShowsItsStartThenTheResultOrTheFailure) {
    const DnsServer dns(Names{{"127.0.0.2", "alpha.test"}});
    ASSERT_EQ(dns.Problem(), "");
    ConnectTo("127.0.0.2");
    ConnectTo("127.0.0.5");
    settings.autoResolve = 0;
    Build();
    EXPECT_EQ(dns.QueriesFor("127.0.0.2"), 0) << "no background lookups";

    const struct {
        const char* address;
        const char* outcome;
    } cases[] = {
        {"127.0.0.2", "Resolve :: 127.0.0.2 :: alpha.test"},
        {"127.0.0.5", "Resolve :: Lookup failure :: Host not found"},
    };
    for (const auto& c : cases) {
        Select(RowOf(c.address));
        window->OnCommand(cmd::Resolve);
        const QString started = QStringLiteral("Resolve :: Looking up %1").arg(c.address);
        EXPECT_EQ(Field(1), started);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Field(1) != started; }, kWaitMs));
        EXPECT_EQ(Field(1), c.outcome);
    }

    // Neither 0 nor all ones is ever asked.
    window->Lookups().StartLookup(0, true);
    window->Lookups().StartLookup(0xFFFFFFFFu, true);
    QTest::qWait(200);
    EXPECT_EQ(dns.QueriesFor("0.0.0.0"), 0);
    EXPECT_EQ(dns.QueriesFor("255.255.255.255"), 0);
    EXPECT_EQ(Field(1), "Resolve :: Lookup failure :: Host not found");
}

// With the extended view on, IPv6 rows take their names from the same background lookups, in
// a cache table of their own; an address without a name waits in the failed list, and the
// user's lookup of an IPv6 row is announced with its address.
TEST_F(RealResolverTest, Ipv6RowsGetTheirNamesFromTheSameLookups) {
    // Two addresses of our own on the namespace's loopback, beside ::1.
    if (std::system("ip -6 addr replace fd00:7a::2/128 dev lo nodad && "
                    "ip -6 addr replace fd00:7a::3/128 dev lo nodad") != 0) {
        GTEST_SKIP() << "no IPv6 addresses can be added in the namespace";
    }
    const DnsServer dns(Names{{"fd00:7a::2", "six.test"}, {"127.0.0.2", "alpha.test"}});
    ASSERT_EQ(dns.Problem(), "");
    const UniqueFd listener6 = Listener(AF_INET6, "::");
    for (const char* remote : {"fd00:7a::2", "fd00:7a::3"}) {
        clients.push_back(tarvex::test::ConnectTo(AF_INET6, remote, LocalPort(listener6)));
        servers.push_back(Accept(listener6));
    }
    ConnectTo("127.0.0.2");
    settings.refreshOnResolve = 1;
    Build();
    auto* extended = window->findChild<QAction*>(QStringLiteral("extended view"));
    ASSERT_NE(extended, nullptr);
    extended->trigger();
    WaitForReads();

    EXPECT_TRUE(QTest::qWaitFor([&] { return RowOf("six.test") >= 0; }, kWaitMs)) << [&] {
        std::string shown;
        for (int row = 0; row < Model()->rowCount(); ++row) {
            shown += Model()->index(row, 0).data().toString().toStdString() + " ";
        }
        return shown;
    }();
    EXPECT_TRUE(QTest::qWaitFor([&] { return RowOf("alpha.test") >= 0; }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Lookups().Failed6().Count() > 0; }, kWaitMs));
    Ipv6Address unnamed{};
    ASSERT_EQ(::inet_pton(AF_INET6, "fd00:7a::3", unnamed.data()), 1);
    EXPECT_TRUE(window->Lookups().Failed6().Contains(unnamed));
    EXPECT_GE(RowOf("[fd00:7a::3]"), 0);
    for (int i = 0; i < 3; ++i) {
        window->OnCommand(cmd::Refresh);
        WaitForReads();
    }
    // Each asked once, both the connection's ends counted; ::1 is the cache's own localhost.
    EXPECT_EQ(dns.QueriesFor("fd00:7a::2"), 1);
    EXPECT_EQ(dns.QueriesFor("fd00:7a::3"), 1);
    EXPECT_EQ(dns.QueriesFor("::1"), 0);
    EXPECT_NE(window->Cache().NameOf(Addr("127.0.0.2")), nullptr) << "IPv4 names as before";

    Select(RowOf("[fd00:7a::3]"));
    window->OnCommand(cmd::Resolve);
    const QString started = QStringLiteral("Resolve :: Looking up fd00:7a::3");
    EXPECT_EQ(Field(1), started);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Field(1) != started; }, kWaitMs));
    EXPECT_EQ(Field(1), "Resolve :: Lookup failure :: Host not found");
    EXPECT_EQ(dns.QueriesFor("fd00:7a::3"), 2);
}

TEST_F(RealResolverTest, ANameServerThatNeverAnswersLeavesTheWindowResponsive) {
    const SilentNameServer silent;
    ASSERT_TRUE(silent.Ready());
    ConnectTo("127.0.0.2");
    settings.autoResolve = 0;
    Build();
    Select(RowOf("127.0.0.2"));
    window->OnCommand(cmd::Resolve);
    const QString started = QStringLiteral("Resolve :: Looking up 127.0.0.2");
    ASSERT_EQ(Field(1), started);

    // The window keeps handling events and commands while the resolver waits.
    int beats = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++beats; });
    heartbeat.start(20);
    int beatsWhileWaiting = 0;
    int rebuildsWhileWaiting = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (Field(1) != started) return true;
            beatsWhileWaiting = beats;
            window->OnCommand(cmd::Refresh);
            ++rebuildsWhileWaiting;
            return false;
        },
        kWaitMs));
    EXPECT_GT(beatsWhileWaiting, 0);
    EXPECT_GT(rebuildsWhileWaiting, 1);
    EXPECT_EQ(Field(1), "Resolve :: Lookup failure :: Non-Authoritative Host or SERVERFAIL");
}

}  // namespace
}  // namespace tarvex::test

/*
 * Drives ConnectionMonitor through MonitorFixture, whose fake platform serves TCP and UDP tables,
 * and checks the rows, records and status texts the monitor produces. Each test sets settings and
 * table entries first, then calls RebuildConnectionList, OnRefreshCommand or RefreshTick. It reads
 * the results back from the fake view, the monitor and the fake's read counters. Cases cover
 * column texts, row order, the UDP and TCP switches, the port and host filters, missing tables,
 * the change probe, and the fatal stop raised when a table cannot be read.
 */
#include <cerrno>
#include <cstring>
#include <functional>

#include "MonitorFixture.h"

namespace tarvex::test {
namespace {

using RowsTest = MonitorFixture;

TEST_F(RowsTest, ColumnTextsOfSingleEntries) {
    // Added to the cache before the loop, so the cached-host case shows it as example.org.
    const uint32_t webHost = Addr("93.184.216.34");
    const struct {
        const char* name;
        std::function<void(SettingsRecord&, FakePlatform&)> setup;
        std::string remote, local;
        int protocol;
        std::string_view state;
        // Only TCP rows get a record; every UDP case expects GetRowRecord to give nullptr.
        bool hasRecord;
    } cases[] = {
        {"listener on all addresses, service names on",
         [](auto&, auto& p) { p.tcp.entries = {Tcp(2, "0.0.0.0", 135, "0.0.0.0", 0)}; }, "*:*",
         "*:loc-svr", kProtocolTcp, "Listening", true},
        {"listener on all addresses, service names off",
         [](auto& s, auto& p) {
             // With service names off, the port prints as its number: 135 instead of loc-svr.
             s.serviceNames = 0;
             p.tcp.entries = {Tcp(2, "0.0.0.0", 135, "0.0.0.0", 0)};
         },
         "*:*", "*:135", kProtocolTcp, "Listening", true},
        {"TCP on loopback: local stays dotted, remote named from the cache",
         [](auto&, auto& p) { p.tcp.entries = {Tcp(5, "127.0.0.1", 40001, "127.0.0.1", 40002)}; },
         "localhost:40002", "127.0.0.1:40001", kProtocolTcp, "Established", true},
        {"UDP on loopback is named from the cache",
         [](auto& s, auto& p) {
             s.showUdp = 1;
             p.udp.entries = {Udp("127.0.0.1", 40003)};
         },
         "*:*", "localhost:40003", kProtocolUdp, "", false},
        {"UDP on all addresses",
         [](auto& s, auto& p) {
             s.showUdp = 1;
             p.udp.entries = {Udp("0.0.0.0", 53)};
         },
         "*:*", "*:dns", kProtocolUdp, "", false},
        {"localhostNames names a wildcard TCP listener",
         [](auto& s, auto& p) {
             // localhostNames replaces a wildcard local address with "localhost" for a TCP
             // listener. In the next case it replaces any UDP local address, even 10.0.0.2.
             s.localhostNames = 1;
             p.tcp.entries = {Tcp(2, "0.0.0.0", 40004, "0.0.0.0", 0)};
         },
         "*:*", "localhost:40004", kProtocolTcp, "Listening", true},
        {"localhostNames names any UDP address",
         [](auto& s, auto& p) {
             s.localhostNames = 1;
             s.showUdp = 1;
             p.udp.entries = {Udp("10.0.0.2", 40005)};
         },
         "*:*", "localhost:40005", kProtocolUdp, "", false},
        {"remote 0 outside listening, with a port",
         [](auto&, auto& p) { p.tcp.entries = {Tcp(8, "10.0.0.2", 40006, "0.0.0.0", 5555)}; },
         "0.0.0.0:5555", "10.0.0.2:40006", kProtocolTcp, "Close wait", true},
        {"remote 0 outside listening, port 0",
         [](auto&, auto& p) { p.tcp.entries = {Tcp(1, "10.0.0.2", 40007, "0.0.0.0", 0)}; },
         "0.0.0.0", "10.0.0.2:40007", kProtocolTcp, "Closed", true},
        {"cached remote host name",
         [](auto&, auto& p) { p.tcp.entries = {Tcp(5, "10.0.0.2", 40008, "93.184.216.34", 443)}; },
         "example.org:https", "10.0.0.2:40008", kProtocolTcp, "Established", true},
        {"uncached remote stays dotted",
         [](auto&, auto& p) { p.tcp.entries = {Tcp(11, "10.0.0.2", 40009, "10.7.7.7", 80)}; },
         "10.7.7.7:http", "10.0.0.2:40009", kProtocolTcp, "Time wait", true},
    };
    cache.Add(webHost, "example.org");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from default settings and empty tables, so nothing carries over from
        // the case before; the cache filled above is shared by all of them.
        DefaultSettings(settings);
        platform.tcp.entries.clear();
        platform.udp.entries.clear();
        c.setup(settings, platform);

        monitor.RebuildConnectionList();

        ASSERT_EQ(view.rows.size(), 1u);
        const ConnectionRow& row = view.rows[0];
        EXPECT_EQ(row.remote, c.remote);
        EXPECT_EQ(row.local, c.local);
        EXPECT_EQ(row.protocol, c.protocol);
        EXPECT_EQ(row.StateText(), c.state);
        // GetRowRecord takes the view row index.
        EXPECT_EQ(monitor.GetRowRecord(0) != nullptr, c.hasRecord);
    }
}

TEST_F(RowsTest, TcpRecordKeepsTheTablesFormAndTheNoRemoteFlag) {
    // The listener's zero remote sets noRemoteAddress, and the established entry keeps its values
    // in table form.
    platform.tcp.entries = {Tcp(2, "0.0.0.0", 135, "0.0.0.0", 0),
                            Tcp(5, "10.0.0.2", 40000, "10.0.0.9", 443)};
    monitor.RebuildConnectionList();

    const ConnectionRecord* listener = monitor.GetRowRecord(0);
    const ConnectionRecord* established = monitor.GetRowRecord(1);
    ASSERT_NE(listener, nullptr);
    ASSERT_NE(established, nullptr);
    EXPECT_TRUE(listener->noRemoteAddress);
    EXPECT_FALSE(established->noRemoteAddress);
    EXPECT_EQ(established->localAddr, Addr("10.0.0.2"));
    EXPECT_EQ(established->remoteAddr, Addr("10.0.0.9"));
    EXPECT_EQ(established->localPort, Port(40000));
    EXPECT_EQ(established->remotePort, Port(443));
    // Indexes past the end and negative indexes both give nullptr.
    EXPECT_EQ(monitor.GetRowRecord(2), nullptr);
    EXPECT_EQ(monitor.GetRowRecord(-1), nullptr);
}

TEST_F(RowsTest, UdpRowsFirstThenTcpInTableOrder) {
    settings.showUdp = 1;
    settings.serviceNames = 0;
    platform.tcp.entries = {Tcp(2, "0.0.0.0", 22, "0.0.0.0", 0),
                            Tcp(5, "10.0.0.2", 22, "10.0.0.9", 50000)};
    platform.udp.entries = {Udp("0.0.0.0", 68), Udp("10.0.0.2", 123)};

    monitor.OnRefreshCommand();

    EXPECT_EQ(ShownEndpoints(), (std::vector<std::string>{
                                    "*:* | *:68",
                                    "*:* | 10.0.0.2:123",
                                    "*:* | *:22",
                                    "10.0.0.9:50000 | 10.0.0.2:22",
                                }));
    // One refresh command shows the list once, and Rows holds the same four rows as the view.
    EXPECT_EQ(view.rowsShown, 1);
    EXPECT_EQ(monitor.Rows().size(), 4u);
}

TEST_F(RowsTest, UdpSwitchOffNeverReadsTheUdpTable) {
    settings.showUdp = 0;
    platform.udp.entries = {Udp("0.0.0.0", 68)};
    platform.tcp.entries = Established(2);

    // Across construction with loaded settings, a tick, the end of construction and a refresh,
    // udpReads stays 0 while the count still comes out as 2.
    monitor.BeginConstruction(SettingsLoadOutcome::Loaded);
    monitor.RefreshTick();
    monitor.EndConstruction();
    monitor.OnRefreshCommand();
    EXPECT_EQ(monitor.CountConnections(), 2u);

    EXPECT_EQ(platform.udpReads, 0);
    EXPECT_EQ(view.rows.size(), 2u);
}

TEST_F(RowsTest, TcpSwitchOffStillReadsTcpAndListsUdpOnly) {
    // With the TCP switch off the TCP table is still read, but only the UDP row is listed.
    settings.showTcp = 0;
    settings.showUdp = 1;
    platform.udp.entries = {Udp("0.0.0.0", 68)};
    platform.tcp.entries = Established(3);

    monitor.RebuildConnectionList();

    EXPECT_GT(platform.tcpReads, 0);
    ASSERT_EQ(view.rows.size(), 1u);
    EXPECT_EQ(view.rows[0].protocol, kProtocolUdp);
    // The counts come from the tables, not from the list.
    EXPECT_EQ(view.status[2], "1/4 соединения ");
}

TEST_F(RowsTest, PortRangeHidesEitherEndAndTheUdpListener) {
    settings.showUdp = 1;
    settings.serviceNames = 0;
    settings.portFilterOn = 1;
    settings.portRangeCount = 1;
    // The range 25 to 1024 hides a row when either of its ports falls inside it. The TCP row with
    // remote port 80 goes, and so does the UDP listener on 53. The row with ports 2000 and 3000
    // stays, and so does UDP 5353.
    settings.portRanges[0] = {25, 1024};
    platform.tcp.entries = {Tcp(5, "10.0.0.2", 1100, "10.0.0.9", 80),
                            Tcp(5, "10.0.0.2", 2000, "10.0.0.9", 3000)};
    platform.udp.entries = {Udp("0.0.0.0", 53), Udp("0.0.0.0", 5353)};

    monitor.RebuildConnectionList();

    EXPECT_EQ(ShownEndpoints(),
              (std::vector<std::string>{"*:* | *:5353", "10.0.0.9:3000 | 10.0.0.2:2000"}));
}

TEST_F(RowsTest, FiltersOverrideViewModeAndTcpSwitch) {
    // In established-only mode the listener is hidden. Turning the port filter on with no ranges
    // brings both rows back even with showTcp off.
    settings.viewAll = 0;
    settings.viewEstablished = 1;
    platform.tcp.entries = {Tcp(2, "0.0.0.0", 22, "0.0.0.0", 0),
                            Tcp(5, "10.0.0.2", 22, "10.0.0.9", 50000)};

    monitor.RebuildConnectionList();
    ASSERT_EQ(view.rows.size(), 1u);
    EXPECT_EQ(view.rows[0].StateText(), "Established");

    settings.portFilterOn = 1;  // no ranges stored
    settings.showTcp = 0;
    monitor.RebuildConnectionList();
    EXPECT_EQ(view.rows.size(), 2u);
}

TEST_F(RowsTest, HostFilterListsOnlyThatHost) {
    settings.showUdp = 1;
    settings.hostFilterOn = 1;
    settings.hostFilterAddress = Addr("10.0.0.9");
    platform.tcp.entries = {Tcp(5, "10.0.0.2", 40000, "10.0.0.9", 443),
                            Tcp(5, "10.0.0.2", 40001, "10.0.0.8", 443),
                            Tcp(5, "10.0.0.9", 22, "10.0.0.3", 40002)};
    platform.udp.entries = {Udp("0.0.0.0", 68), Udp("10.0.0.9", 123)};

    monitor.RebuildConnectionList();

    ASSERT_EQ(view.rows.size(), 3u);
    EXPECT_EQ(view.rows[0].local, "10.0.0.9:ntp");
    EXPECT_EQ(view.rows[1].remote, "10.0.0.9:https");
    EXPECT_EQ(view.rows[2].local, "10.0.0.9:ssh");
}

TEST_F(RowsTest, MissingTablesAreEmptyWithoutMessage) {
    settings.showUdp = 1;
    // NoTable is not a failure: no fatal stop, empty rows, and the no-connections texts in the
    // status and the tray tip.
    platform.tcp = {TableStatus::NoTable, {}, 0};
    platform.udp = {TableStatus::NoTable, {}, 0};

    monitor.RefreshTick();
    EXPECT_EQ(monitor.LastTcpTableSize(), 0u);
    monitor.OnRefreshCommand();

    EXPECT_TRUE(view.rows.empty());
    EXPECT_EQ(view.status[2], "НетПодключений");
    EXPECT_EQ(view.trayTip, "Tarvex (0 подключений)");
}

TEST_F(RowsTest, ProbeFollowsTheNumberOfTcpEntriesOnly) {
    settings.showUdp = 1;
    // The probe reads only the TCP table, and its value follows the number of TCP entries.
    // Changing a state or adding UDP entries keeps the value; going from two to three entries
    // changes it.
    ReadRequest probe;
    probe.probeOnly = true;
    probe.settings = settings;
    const auto probeValue = [&] { return ReadConnections(platform, probe).probe; };
    platform.tcp.entries = Established(2);
    const uint32_t two = probeValue();
    platform.udp.entries = {Udp("0.0.0.0", 68)};
    EXPECT_EQ(probeValue(), two);
    platform.tcp.entries[0].state = 11;
    EXPECT_EQ(probeValue(), two);
    platform.tcp.entries = Established(3);
    EXPECT_NE(probeValue(), two);
    EXPECT_EQ(platform.udpReads, 0);
}

// A table that cannot be read stops the program naming the step, its line and file. The step
// is the operation the read stood for: the probe, the count or the rebuild.
TEST_F(RowsTest, UnreadableTableIsFatalWithTheStepsReport) {
    // The expected captions and lines show the path a tick takes. A tick first probes the TCP
    // table (the "CC->" captions). A later tick whose probe is unchanged only counts, reading UDP
    // from the count step. A tick after the TCP count changed rebuilds, and so reports the
    // rebuild's caption and line, 169.
    enum class Broken { Tcp, Udp };
    using Run = std::function<void(ConnectionMonitor&, FakePlatform&)>;
    const auto breakIt = [](FakePlatform& p, Broken which) {
        if (which == Broken::Tcp) p.tcp = {TableStatus::Failed, {}, EACCES};
        if (which == Broken::Udp) p.udp = {TableStatus::Failed, {}, ENOMEM};
    };
    const struct {
        const char* name;
        Broken broken;
        Run run;
        std::string caption;
        int line;
    } cases[] = {
        {"rebuild UDP", Broken::Udp,
         [&](auto& m, auto& p) {
             breakIt(p, Broken::Udp);
             m.RebuildConnectionList();
         },
         "Ошибка GetUdpTable()", 169},
        {"rebuild TCP", Broken::Tcp,
         [&](auto& m, auto& p) {
             breakIt(p, Broken::Tcp);
             m.RebuildConnectionList();
         },
         "Ошибка GetTcpTable()", 178},
        {"tick probes first", Broken::Tcp,
         [&](auto& m, auto& p) {
             breakIt(p, Broken::Tcp);
             m.RefreshTick();
         },
         "Ошибка CC->GetTcpTable()", 514},
        {"tick that only counts", Broken::Udp,
         [&](auto& m, auto& p) {
             // The first tick runs with working tables. The second sees the same TCP entries, so
             // it only counts, and the UDP failure is reported from the count.
             m.RefreshTick();
             breakIt(p, Broken::Udp);
             m.RefreshTick();
         },
         "Ошибка CC->GetUdpTable()", 535},
        {"tick that rebuilds", Broken::Udp,
         [&](auto& m, auto& p) {
             m.RefreshTick();
             p.tcp.entries = Established(3);
             breakIt(p, Broken::Udp);
             m.RefreshTick();
         },
         "Ошибка GetUdpTable()", 169},
    };
    settings.showUdp = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fake and monitor per case keep one broken table from reaching the next case; the
        // view, settings and cache are the fixture's.
        FakePlatform broken;
        broken.tcp.entries = Established(2);
        const int error = c.broken == Broken::Tcp ? EACCES : ENOMEM;
        ConnectionMonitor m(broken, view, settings, cache);
        try {
            c.run(m, broken);
            ADD_FAILURE() << "no fatal stop";
        } catch (const FatalStop& stop) {
            EXPECT_EQ(stop.caption, c.caption);
            // The body is "Процес ", then strerror of the table's error, then the file name and
            // the step's line on separate lines.
            EXPECT_EQ(stop.body, std::string("Процес ") + std::strerror(error) +
                                     "\nФайл: Supplement\nЛиния " + std::to_string(c.line));
        }
    }
}

TEST_F(RowsTest, FailedRebuildLeavesTheShownRowsAlone) {
    platform.tcp.entries = Established(2);
    monitor.RebuildConnectionList();
    // A failed rebuild throws FatalStop and leaves the two rows from the earlier rebuild in place.
    platform.tcp = {TableStatus::Failed, {}, EIO};
    EXPECT_THROW(monitor.RebuildConnectionList(), FatalStop);
    // The view may still draw from the rows while the stop box is up.
    EXPECT_EQ(monitor.Rows().size(), 2u);
}

}  // namespace
}  // namespace tarvex::test

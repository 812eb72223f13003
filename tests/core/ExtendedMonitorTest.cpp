// The connection list with the extended view on and off, over a scripted platform.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "core/CloseRequest.h"
#include "core/Commands.h"
#include "core/ExtendedRows.h"
#include "core/ListNotifications.h"
#include "core/LookupEngine.h"
#include "core/MonitorFixture.h"
#include "core/Texts.h"
#include "fakes/SocketDetails.h"

namespace tarvex::test {
namespace {

class ExtendedMonitor : public MonitorFixture {
  protected:
    // The faithful tables hold two IPv4 TCP sockets and one UDP socket, while the detail snapshot
    // lists those three plus three IPv6 sockets. The last number of each Detail is its inode (11
    // for ssh, 12 for web), and only those two have owners with process names. The clock returns
    // now, so a test moves time by adding to it.
    void SetUp() override {
        settings.showUdp = 1;
        settings.serviceNames = 0;
        platform.tcp.entries = {Tcp(2, "0.0.0.0", 22, "0.0.0.0", 0),
                                Tcp(5, "10.0.0.2", 40000, "10.0.0.9", 443)};
        platform.udp.entries = {Udp("0.0.0.0", 53)};
        SocketDetail ssh = Detail(true, 4, "0.0.0.0", 22, "0.0.0.0", 0, 2, 11);
        ssh.ownerPid = 812;
        SocketDetail web = Detail(true, 4, "10.0.0.2", 40000, "10.0.0.9", 443, 5, 12);
        web.ownerPid = 900;
        web.hasCounters = true;
        web.bytesSent = 100;
        platform.details = {
            ssh,
            web,
            Detail(false, 4, "0.0.0.0", 53, "0.0.0.0", 0, 0, 13),
            Detail(true, 6, "2001:db8::1", 8080, "2001:db8::9", 50000, 5, 14),
            Detail(true, 6, "::", 22, "::", 0, 2, 15),
            Detail(false, 6, "::1", 5353, "::", 0, 0, 16),
        };
        platform.processNames = {{812, "sshd"}, {900, "curl"}};
        monitor.SetClock([this] { return now; });
    }
    // Collects one column down view.rows: 0 gives the remote text, 1 the local text, and columns
    // from kBaseCount on come from ExtendedColumnText at the fixture's now. Any other base column
    // gives an empty vector.
    std::vector<std::string> Column(int column) const {
        std::vector<std::string> out;
        for (const ConnectionRow& row : view.rows) {
            if (column == 0) out.push_back(row.remote);
            if (column == 1) out.push_back(row.local);
            if (column >= column::kBaseCount) out.push_back(ExtendedColumnText(row, column, now));
        }
        return out;
    }
    // Milliseconds: adding 61'000 reads as 1:01 in the Listed column.
    int64_t now = 5000;
};

// With the extended view off, only the faithful tables are read: no snapshot, no extras on any
// row, IPv4 rows only (two TCP, one UDP), and nothing after the count in the status text.
TEST_F(ExtendedMonitor, OffReadsNoDetailsAndListsIpv4Only) {
    monitor.RebuildConnectionList();
    monitor.RefreshTick();
    EXPECT_EQ(platform.snapshotReads, 0);
    ASSERT_EQ(view.rows.size(), 3u);
    for (const ConnectionRow& row : view.rows) EXPECT_EQ(row.Extras(), nullptr);
    EXPECT_EQ(view.status[2], "3/3 соединения ");
    EXPECT_EQ(view.trayTip, "Tarvex (3 подключений)");
    EXPECT_EQ(view.valuesChanged, 0);
}

// Rows come UDP before TCP and, within each protocol, IPv4 before IPv6. So ssh is row 2, web row 3
// and the established IPv6 socket row 5.
TEST_F(ExtendedMonitor, OnListsIpv6AfterIpv4OfTheSameProtocolFromOneRead) {
    monitor.SetExtended(true);
    monitor.RebuildConnectionList();
    EXPECT_EQ(platform.snapshotReads, 1) << "one read gives both tables and the details";
    EXPECT_EQ(platform.tcpReads + platform.udpReads, 0) << "no separate table reads";
    // ::1 is the IPv6 table's localhost, as 127.0.0.1 is the IPv4 one's.
    EXPECT_EQ(Column(1),
              (std::vector<std::string>{"*:53", "localhost:5353", "*:22", "10.0.0.2:40000",
                                        "[::]:22", "[2001:db8::1]:8080"}));
    EXPECT_EQ(Column(0)[5], "[2001:db8::9]:50000");
    EXPECT_EQ(Column(column::Process),
              (std::vector<std::string>{"-", "-", "sshd (812)", "curl (900)", "-", "-"}));
    EXPECT_EQ(Column(column::Sent)[3], "100 bytes");
    EXPECT_EQ(view.status[2], "6/6 соединения IPv4+IPv6");
    EXPECT_EQ(view.trayTip, "Tarvex (6 подключений IPv4+IPv6)");
}

TEST_F(ExtendedMonitor, ATickWithoutChangeStillBringsCountersAndTime) {
    monitor.SetExtended(true);
    monitor.RefreshTick();  // first tick: the probe moved, rows built
    const int shown = view.rowsShown;
    // Sixty-one seconds later the web socket has sent 2048 bytes, shown as 2.00 KB, and its owner
    // reads as 0, shown as "-". The set of sockets is unchanged, so the values update in place and
    // Listed reads 1:01 since the first tick.
    now += 61'000;
    platform.details[1].bytesSent = 2048;
    platform.details[1].ownerPid = 0;  // its holder went and no other may be looked into
    monitor.RefreshTick();
    EXPECT_EQ(view.rowsShown, shown) << "nothing came or went: no rebuild";
    EXPECT_EQ(view.valuesChanged, 1);
    EXPECT_EQ(Column(column::Sent)[3], "2.00 KB");
    EXPECT_EQ(Column(column::Process)[3], "-");
    EXPECT_EQ(Column(column::Listed)[3], "1:01");
}

// A quiet tick skips the sockets it finds as the last one left them, place by place.
TEST_F(ExtendedMonitor, AQuietTickSkipsOnlySocketsFoundUnchanged) {
    monitor.SetExtended(true);
    platform.details[0].hasCounters = true;
    platform.details[0].bytesSent = 300;
    platform.details[0].ownerPid = 900;  // one holder: the two differ by inode alone
    monitor.RefreshTick();
    ASSERT_EQ(Column(column::Sent)[2], "300 bytes");  // ssh, inode 11
    ASSERT_EQ(Column(column::Sent)[3], "100 bytes");  // web, inode 12

    // The two swap places and counters: each place holds the values its old socket had.
    std::swap(platform.details[0], platform.details[1]);
    platform.details[0].bytesSent = 300;
    platform.details[1].bytesSent = 100;
    // Matched by place alone, both places would look untouched and keep their old texts. Matching
    // the inode as well moves 100 to ssh and 300 to web.
    monitor.RefreshTick();
    EXPECT_EQ(Column(column::Sent)[2], "100 bytes");
    EXPECT_EQ(Column(column::Sent)[3], "300 bytes");

    // The holder of the same PID runs another program (exec).
    platform.processNames[900] = "curl-next";
    // Sockets, PID and counters are all unchanged, yet both rows take the new name, so a quiet
    // tick still reads process names.
    monitor.RefreshTick();
    EXPECT_EQ(Column(column::Process)[2], "curl-next (900)");
    EXPECT_EQ(Column(column::Process)[3], "curl-next (900)");
}

TEST_F(ExtendedMonitor, IPv6SocketsComingRebuildAndTimeListedIsKeptByIdentity) {
    monitor.SetExtended(true);
    monitor.RefreshTick();
    now += 10'000;
    // The new loopback socket, inode 17, exists only in the snapshot, not in the faithful tables.
    platform.details.push_back(Detail(true, 6, "::1", 9000, "::1", 50001, 5, 17));
    const int shown = view.rowsShown;
    monitor.RefreshTick();
    EXPECT_EQ(view.rowsShown, shown + 1) << "an IPv6 socket alone moves the probe";
    ASSERT_EQ(view.rows.size(), 7u);
    // Row 3 is still web. The new socket sorts between [::]:22 and 2001:db8::1, which moves from
    // row 5 to row 6 and keeps its 0:10 because it is the same socket.
    EXPECT_EQ(Column(column::Listed)[3], "0:10") << "listed since the first rebuild";
    EXPECT_EQ(Column(1)[5], "[::1]:9000") << "sorted among the IPv6 rows";
    EXPECT_EQ(Column(column::Listed)[5], "0:00") << "new";
    EXPECT_EQ(Column(column::Listed)[6], "0:10");
}

TEST_F(ExtendedMonitor, TurningItOffGoesBackToTheFaithfulList) {
    monitor.SetExtended(true);
    monitor.RebuildConnectionList();
    monitor.SetExtended(false);
    const int reads = platform.snapshotReads;
    monitor.RebuildConnectionList();
    monitor.RefreshTick();
    // No snapshot is read after turning the view off, by rebuild or by tick.
    EXPECT_EQ(platform.snapshotReads, reads);
    ASSERT_EQ(view.rows.size(), 3u);
    EXPECT_EQ(view.rows[0].Extras(), nullptr);
    EXPECT_EQ(view.status[2], "3/3 соединения ");
}

TEST_F(ExtendedMonitor, ReadOptionsAreHandedToThePlatform) {
    ExtendedRead read;
    read.options.owners = false;
    monitor.SetExtended(true, read);
    monitor.RebuildConnectionList();
    // Only owners was changed; tcpCounters keeps its default of true on the way to the platform.
    EXPECT_FALSE(platform.lastSnapshotOptions.owners);
    EXPECT_TRUE(platform.lastSnapshotOptions.tcpCounters);
}

// Parses an IPv6 text into its 16-byte form, starting from zeros.
Ipv6Address V6(const char* text) {
    Ipv6Address address{};
    ::inet_pton(AF_INET6, text, address.data());
    return address;
}

// IPv6 names come from background lookups of their own, into the cache's IPv6 table.
TEST_F(ExtendedMonitor, Ipv6RowsAskForTheirNamesAndShowThemOnceCached) {
    // IPv4 lookups get handle 0. Each IPv6 lookup is recorded and gets handle 1, 2, and so on in
    // start order, which is why the completions below use 1 and 2.
    struct Recorder : AsyncResolver {
        LookupHandle StartAsync(uint32_t, bool) override { return 0; }
        LookupHandle StartAsync6(const Ipv6Address& address, bool announced) override {
            started.push_back({address, announced});
            return static_cast<LookupHandle>(started.size());
        }
        std::vector<std::pair<Ipv6Address, bool>> started;
    } resolver;
    LookupEngine engine{view, settings, cache, resolver};
    monitor.SetLookups(&engine);
    // With refreshOnResolve set, a finished lookup shows in the rows without the test rebuilding.
    engine.SetRebuild([this] { monitor.RebuildConnectionList(); });
    settings.refreshOnResolve = 1;
    // A second established IPv6 socket, to 2001:db8::8 port 443 with inode 18, becomes row 6.
    platform.details.push_back(Detail(true, 6, "2001:db8::1", 8081, "2001:db8::8", 443, 5, 18));
    monitor.SetExtended(true);
    monitor.RebuildConnectionList();

    // Remote ends only, in row order; the listener's "::" and the cached ::1 are not asked.
    ASSERT_EQ(resolver.started.size(), 2u);
    EXPECT_EQ(resolver.started[0].first, V6("2001:db8::9"));
    EXPECT_EQ(resolver.started[1].first, V6("2001:db8::8"));
    EXPECT_FALSE(resolver.started[0].second) << "in the background";
    EXPECT_EQ(engine.Pending6().InUse(), 2);

    // Handle 1 is ::9 and handle 2 is ::8. A found name replaces the address and keeps the port. A
    // failed lookup leaves the bracketed address and puts the host in the failed table. Both
    // results free their pending entry.
    engine.OnLookupDone(1, 0, "nine.example", V6("2001:db8::9"));
    engine.OnLookupDone(2, lookup_error::kHostNotFound, "", V6("2001:db8::8"));
    EXPECT_EQ(Column(0)[5], "nine.example:50000");
    EXPECT_EQ(Column(0)[6], "[2001:db8::8]:443");
    EXPECT_TRUE(engine.Failed6().Contains(V6("2001:db8::8")));
    EXPECT_EQ(engine.Pending6().InUse(), 0);
    for (const std::string& text : view.statusLog) {
        EXPECT_EQ(text.find("Resolve"), std::string::npos) << "background lookups are quiet";
    }
    // The IPv4 table is untouched, and a name there does not keep an IPv6 host out.
    EXPECT_EQ(cache.NextSlot(), 1);
    cache.Add(Addr("10.0.0.9"), "both.example");
    engine.OnLookupDone(7, 0, "both.example", V6("2001:db8::8"));
    ASSERT_NE(cache.Ipv6().NameOf(V6("2001:db8::8")), nullptr);
    EXPECT_EQ(*cache.Ipv6().NameOf(V6("2001:db8::8")), "both.example");

    // ::9 and ::8 now both have names in the cache, so the rebuild starts no lookup.
    monitor.RebuildConnectionList();
    EXPECT_EQ(resolver.started.size(), 2u) << "nothing new to ask";
}

// Commands on an IPv6 TCP row: the copy and the close work on its own address, the ones that
// need an IPv4 host say so, and nothing is done to any other host.
TEST_F(ExtendedMonitor, CommandsOnAnIpv6RowWorkOrSayTheyCannot) {
    monitor.SetExtended(true);
    monitor.RebuildConnectionList();
    ASSERT_EQ(view.rows[5].remote, "[2001:db8::9]:50000");
    view.selected = {5};

    // Copy gives the bare address, with no brackets or port.
    monitor.OnCopyCommand();
    EXPECT_EQ(view.clipboard, (std::vector<std::string>{"2001:db8::9"}));

    const std::string refusal = "Команда только для адресов IPv4, не для 2001:db8::9";
    EXPECT_EQ(monitor.OnPingCommand(), std::nullopt);
    EXPECT_EQ(view.status[1], refusal);
    view.status[1].clear();
    EXPECT_EQ(monitor.OnWebQueryCommand(), std::nullopt);
    EXPECT_EQ(view.status[1], refusal);
    view.status[1].clear();
    monitor.OnWatchHostCommand();
    EXPECT_EQ(view.status[1], refusal);
    EXPECT_EQ(settings.hostFilterOn, 0);
    // No IPv4 TCP entry was set by any of the refused commands.
    EXPECT_TRUE(platform.setTcpEntries.empty());

    // The close is built from the row's own IPv6 ends, with ports in host order.
    monitor.OnCloseCommand();
    ASSERT_EQ(platform.closedConnections.size(), 1u);
    const SocketTuple& closed = platform.closedConnections[0];
    EXPECT_EQ(closed.family, SocketTuple::Family::Ipv6);
    EXPECT_EQ(closed.localAddr, V6("2001:db8::1"));
    EXPECT_EQ(closed.remoteAddr, V6("2001:db8::9"));
    EXPECT_EQ(closed.localPort, 8080);
    EXPECT_EQ(closed.remotePort, 50000);
    EXPECT_EQ(view.status[1], "Успешное завершение подключения         ");

    // The failed attempt is still recorded, which is why closedConnections holds 2 after it.
    platform.setTcpEntryError = 1;  // EPERM
    view.selected = {5};            // the rebuild after a close lets the selection go
    monitor.OnCloseCommand();
    EXPECT_EQ(view.status[1].rfind("Неудача завершения: ", 0), 0u) << view.status[1];

    // A UDP row of either family is no connection to close.
    view.selected = {1};
    // Row 1 is the IPv6 UDP socket; its close is refused with a message and adds no entry, so the
    // count stays 2.
    ASSERT_EQ(view.rows[1].local, "localhost:5353");
    monitor.OnCloseCommand();
    EXPECT_EQ(view.status[1], "Не могу Закр.UDP Соеди-е");
    EXPECT_EQ(platform.closedConnections.size(), 2u);
}

// A TCP row with a remote address is offered resolve, copy, close and filters-off. The listener,
// whose remote address is cleared, and the UDP copy of the TCP row get filters-off alone. Every
// expectation is also gated by IsCommandBuilt, so a command left out of the build is offered on no
// row.
TEST(Ipv6ContextMenu, OffersWhatWorksOnTheRow) {
    RowEnds ends;
    ends.remoteAddr = V6("2001:db8::9");
    const ConnectionRow tcp = Ipv6EndsRow(ends);
    ends.remoteAddr = {};
    const ConnectionRow listener = Ipv6EndsRow(ends);
    ConnectionRow udp = tcp;
    udp.protocol = kProtocolUdp;
    const struct {
        int command;
        bool offered;
    } cases[] = {{cmd::Resolve, true},   {cmd::CopyHost, true},  {cmd::CloseConnection, true},
                 {cmd::Ping, false},     {cmd::WebQuery, false}, {cmd::WatchHost, false},
                 {cmd::FiltersOff, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(Ipv6ContextCommandOffered(c.command, tcp), c.offered && IsCommandBuilt(c.command))
            << c.command;
        const bool any = c.command == cmd::FiltersOff && IsCommandBuilt(c.command);
        EXPECT_EQ(Ipv6ContextCommandOffered(c.command, listener), any) << c.command;
        EXPECT_EQ(Ipv6ContextCommandOffered(c.command, udp), any) << c.command;
    }
}

}  // namespace
}  // namespace tarvex::test

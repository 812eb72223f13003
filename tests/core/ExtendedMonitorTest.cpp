// The connection list with the extended view on and off, over a scripted platform.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "core/ExtendedRows.h"
#include "core/MonitorFixture.h"

namespace tarvex::test {
namespace {

SocketDetail Detail(bool tcp, int family, const char* local, uint16_t lport, const char* remote,
                    uint16_t rport, uint32_t state, uint64_t inode) {
    SocketDetail d;
    d.tcp = tcp;
    d.family = static_cast<uint8_t>(family);
    d.state = state;
    ::inet_pton(family == 6 ? AF_INET6 : AF_INET, local, d.localAddr.data());
    ::inet_pton(family == 6 ? AF_INET6 : AF_INET, remote, d.remoteAddr.data());
    d.localPort = lport;
    d.remotePort = rport;
    d.inode = inode;
    return d;
}

class ExtendedMonitor : public MonitorFixture {
  protected:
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
            Detail(true, 6, "::1", 8080, "::1", 50000, 5, 14),
            Detail(true, 6, "::", 22, "::", 0, 2, 15),
            Detail(false, 6, "::1", 5353, "::", 0, 0, 16),
        };
        platform.processNames = {{812, "sshd"}, {900, "curl"}};
        monitor.SetClock([this] { return now; });
    }
    std::vector<std::string> Column(int column) const {
        std::vector<std::string> out;
        for (const ConnectionRow& row : view.rows) {
            if (column == 0) out.push_back(row.remote);
            if (column == 1) out.push_back(row.local);
            if (column >= column::kBaseCount) out.push_back(ExtendedColumnText(row, column, now));
        }
        return out;
    }
    int64_t now = 5000;
};

TEST_F(ExtendedMonitor, OffReadsNoDetailsAndListsIpv4Only) {
    monitor.RebuildConnectionList();
    monitor.RefreshTick();
    EXPECT_EQ(platform.snapshotReads, 0);
    ASSERT_EQ(view.rows.size(), 3u);
    for (const ConnectionRow& row : view.rows) EXPECT_EQ(row.extras, nullptr);
    EXPECT_EQ(view.status[2], "3/3 соединения ");
    EXPECT_EQ(view.trayTip, "Tarvex (3 подключений)");
    EXPECT_EQ(view.valuesChanged, 0);
}

TEST_F(ExtendedMonitor, OnListsIpv6AfterIpv4OfTheSameProtocolFromOneRead) {
    monitor.SetExtended(true);
    monitor.RebuildConnectionList();
    EXPECT_EQ(platform.snapshotReads, 1) << "one read gives both tables and the details";
    EXPECT_EQ(platform.tcpReads + platform.udpReads, 0) << "no separate table reads";
    EXPECT_EQ(Column(1), (std::vector<std::string>{"*:53", "[::1]:5353", "*:22", "10.0.0.2:40000",
                                                   "[::]:22", "[::1]:8080"}));
    EXPECT_EQ(Column(0)[5], "[::1]:50000");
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

TEST_F(ExtendedMonitor, IPv6SocketsComingRebuildAndTimeListedIsKeptByIdentity) {
    monitor.SetExtended(true);
    monitor.RefreshTick();
    now += 10'000;
    platform.details.push_back(Detail(true, 6, "::1", 9000, "::1", 50001, 5, 17));
    const int shown = view.rowsShown;
    monitor.RefreshTick();
    EXPECT_EQ(view.rowsShown, shown + 1) << "an IPv6 socket alone moves the probe";
    ASSERT_EQ(view.rows.size(), 7u);
    EXPECT_EQ(Column(column::Listed)[3], "0:10") << "listed since the first rebuild";
    EXPECT_EQ(Column(column::Listed)[6], "0:00") << "new";
}

TEST_F(ExtendedMonitor, TurningItOffGoesBackToTheFaithfulList) {
    monitor.SetExtended(true);
    monitor.RebuildConnectionList();
    monitor.SetExtended(false);
    const int reads = platform.snapshotReads;
    monitor.RebuildConnectionList();
    monitor.RefreshTick();
    EXPECT_EQ(platform.snapshotReads, reads);
    ASSERT_EQ(view.rows.size(), 3u);
    EXPECT_EQ(view.rows[0].extras, nullptr);
    EXPECT_EQ(view.status[2], "3/3 соединения ");
}

TEST_F(ExtendedMonitor, ReadOptionsAreHandedToThePlatform) {
    SnapshotOptions options;
    options.owners = false;
    monitor.SetExtended(true, options);
    monitor.RebuildConnectionList();
    EXPECT_FALSE(platform.lastSnapshotOptions.owners);
    EXPECT_TRUE(platform.lastSnapshotOptions.tcpCounters);
}

}  // namespace
}  // namespace tarvex::test

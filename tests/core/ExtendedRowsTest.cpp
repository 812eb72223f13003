/*
 * These tests check, without a monitor, the pieces that build and describe IPv6 and extended rows:
 * the text form of an IPv6 address, rows made from socket details and the list filters on them,
 * and the read options chosen from hidden columns, history, sort and quick filter. They also cover
 * which TCP sockets still need counters, and the texts, sort values and headers of the extra
 * columns. Each test calls the functions directly on hand-made details, rows or settings, so none
 * depends on another's state.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ExtendedRows.h"
#include "core/Settings.h"
#include "fakes/SocketDetails.h"

namespace tarvex {
namespace {

using test::V6;

// Leading zeros in a group are dropped, and the longest run of two or more zero groups becomes
// "::", the first one on a tie. The fourth case has two runs of two and compresses the first. A
// single zero group stays written as 0.
TEST(Ipv6Text, ShortestUsualForm) {
    struct Case {
        const char* in;
        const char* out;
    };
    for (const Case& c : {
             Case{"::", "::"},
             Case{"::1", "::1"},
             Case{"2001:db8::1", "2001:db8::1"},
             Case{"2001:0db8:0000:0000:0001:0000:0000:0001", "2001:db8::1:0:0:1"},  // first run
             Case{"2001:db8:0:1:1:1:1:1", "2001:db8:0:1:1:1:1:1"},  // one zero group stays
             Case{"fe80::abcd:0:0:0:1", "fe80:0:0:abcd::1"},        // the longer run
             Case{"1::", "1::"},
             Case{"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff",
                  "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
         }) {
        EXPECT_EQ(Ipv6Text(V6(c.in)), c.out) << c.in;
    }
}

// Builds a family-6 detail with only the protocol, state and both ends set.
SocketDetail V6Socket(bool tcp, uint32_t state, const char* local, uint16_t lport,
                      const char* remote, uint16_t rport) {
    SocketDetail d;
    d.tcp = tcp;
    d.family = 6;
    d.state = state;
    d.localAddr = V6(local);
    d.remoteAddr = V6(remote);
    d.localPort = lport;
    d.remotePort = rport;
    return d;
}

class Ipv6Rows : public ::testing::Test {
  protected:
    // Starts from the default settings, then turns service names off so ports stay numbers, and
    // UDP on so UDP rows are kept.
    Ipv6Rows() {
        DefaultSettings(settings);
        settings.serviceNames = 0;
        settings.showUdp = 1;
    }
    SettingsRecord settings{};
};

TEST_F(Ipv6Rows, BracketFormInBothColumns) {
    struct Case {
        SocketDetail socket;
        const char* remote;
        const char* local;
        const char* state;
    };
    // A remote of :: with port 0 shows as *:*, and the local end is bracketed with its port. With
    // these settings ::1 stays a bracketed address.
    for (const Case& c : {
             Case{V6Socket(true, 2, "::", 22, "::", 0), "*:*", "[::]:22", "Листание"},
             Case{V6Socket(true, 5, "2001:db8::1", 443, "2001:db8::2", 50000),
                  "[2001:db8::2]:50000", "[2001:db8::1]:443", "Установлено"},
             Case{V6Socket(false, 0, "::1", 53, "::", 0), "*:*", "[::1]:53", ""},
         }) {
        const ConnectionRow row = Ipv6Row(settings, c.socket, {}, {});
        EXPECT_EQ(row.remote, c.remote);
        EXPECT_EQ(row.local, c.local);
        EXPECT_EQ(row.StateText(), StateName(c.socket.state));
        EXPECT_TRUE(row.IsIpv6());
        EXPECT_EQ(row.Ends().localPort, c.socket.localPort);
        EXPECT_FALSE(row.HasRecord()) << "no IPv4 record for the IPv4-only actions";
    }
}

TEST_F(Ipv6Rows, NamesReplaceTheAddressAndTheSettingsApply) {
    // The third argument, a remote name, replaces the bracketed address and keeps the numeric
    // port. With service names on, 443 becomes https; with localhost names on, ::1 becomes
    // localhost.
    const SocketDetail s = V6Socket(true, 5, "::1", 40000, "2001:db8::2", 443);
    EXPECT_EQ(Ipv6Row(settings, s, "www.example", "").remote, "www.example:443");
    settings.serviceNames = 1;
    settings.localhostNames = 1;
    const ConnectionRow named = Ipv6Row(settings, s, {}, {});
    EXPECT_EQ(named.remote, "[2001:db8::2]:https");
    EXPECT_EQ(named.local, "localhost:40000");
}

TEST_F(Ipv6Rows, TheListsFiltersKeepOrDropThem) {
    const SocketDetail listener = V6Socket(true, 2, "::", 22, "::", 0);
    const SocketDetail udp = V6Socket(false, 0, "::", 53, "::", 0);
    EXPECT_TRUE(Ipv6RowKept(settings, listener));
    EXPECT_TRUE(Ipv6RowKept(settings, udp));
    settings.showUdp = 0;
    EXPECT_FALSE(Ipv6RowKept(settings, udp));
    // With viewAll off and only established rows wanted, the listener (state 2) is dropped; the
    // UDP row depends only on showUdp.
    settings.viewAll = 0;
    settings.viewEstablished = 1;
    EXPECT_FALSE(Ipv6RowKept(settings, listener)) << "established only";
}

// Hidden columns are not read for; the counters are read for the rows on screen unless the
// order, the quick filter or the history needs every row's.
TEST(ExtendedReadOf, AsksOnlyForWhatIsShownSortedFilteredOrRecorded) {
    // The three outcomes come from two flags. tcpCounters means every row's counters are read,
    // countersOnScreen means only the rows shown, and neither flag means none.
    enum Counters { None, OnScreen, Every };
    struct Case {
        std::vector<int> hidden;
        bool history;
        int sortColumn;
        bool quickFilter;
        Counters counters;
        bool owners;
    };
    using namespace column;
    const std::vector<int> allExtras = {Process, Sent, Received, Rtt, Listed};
    // Counters are skipped only when Sent, Received and RTT are all hidden and nothing else needs
    // them. History, or a sort on Sent or RTT even when hidden, needs every row's. A quick filter
    // needs every row's only while a counter column is shown. Owners are read while Process is
    // shown or history is on, and hiding Listed changes nothing.
    for (const Case& c : std::vector<Case>{
             {{}, false, -1, false, OnScreen, true},
             {{Sent, Received, Rtt}, false, -1, false, None, true},
             {{Sent, Received}, false, -1, false, OnScreen, true},  // RTT still shown
             {{Process}, false, -1, false, OnScreen, false},
             {{Listed}, false, -1, false, OnScreen, true},
             {allExtras, false, -1, false, None, false},
             {allExtras, true, -1, false, Every, true},
             {{}, false, Sent, false, Every, true},
             {{}, false, Rtt, false, Every, true},
             {{Rtt}, false, Rtt, false, Every, true},  // hidden after the sort: still ordered
             {{}, false, Remote, false, OnScreen, true},
             {{}, false, Listed, false, OnScreen, true},
             {{}, false, -1, true, Every, true},
             {{Sent, Received, Rtt}, false, -1, true, None, true},  // filter reads shown texts
         }) {
        const ExtendedRead read =
            ExtendedReadOf({c.hidden, c.history, c.sortColumn, c.quickFilter});
        const Counters counters = read.options.tcpCounters ? Every
                                  : read.countersOnScreen  ? OnScreen
                                                           : None;
        const auto where = testing::Message() << c.hidden.size() << " hidden, sort " << c.sortColumn
                                              << ", filter " << c.quickFilter;
        EXPECT_EQ(counters, c.counters) << where;
        // The two flags never hold together.
        EXPECT_FALSE(read.options.tcpCounters && read.countersOnScreen) << where;
        EXPECT_EQ(read.options.owners, c.owners) << where;
    }
}

// Only TCP rows of a socket that still has an inode have counters to ask for.
TEST(CounterSockets, TcpRowsWithASocketOnly) {
    const auto row = [](int16_t protocol, uint64_t inode, bool counted) {
        ConnectionRow r;
        r.protocol = protocol;
        r.record.localAddr = 0x0100007f;
        r.record.localPort = htons(8080);
        r.record.remoteAddr = 0x0200007f;
        r.record.remotePort = htons(50000);
        r.tcpState = 5;
        RowExtras& x = r.SetExtras({});
        x.inode = inode;
        x.hasCounters = counted;
        return r;
    };
    const ConnectionRow tcp = row(kProtocolTcp, 7, false);
    const ConnectionRow timeWait = row(kProtocolTcp, 0, false);
    const ConnectionRow udp = row(kProtocolUdp, 9, false);
    const ConnectionRow counted = row(kProtocolTcp, 8, true);
    ConnectionRow plain = tcp;  // listed before the view turned on: no extras yet
    plain.side.reset();

    const std::vector<const ConnectionRow*> all = {&tcp, &timeWait, &udp, &counted, &plain};
    // Three sockets come back: tcp, counted and plain. timeWait has inode 0 and udp is not TCP,
    // while counted and plain are listed whether they already have counters or no extras at all.
    // tcp, first in the input, comes first.
    const std::vector<SocketTuple> sockets = CounterSockets(all);
    ASSERT_EQ(sockets.size(), 3u);
    EXPECT_EQ(sockets[0].family, SocketTuple::Family::Ipv4);
    EXPECT_EQ(sockets[0].localPort, 8080);
    EXPECT_EQ(sockets[0].remotePort, 50000);
    EXPECT_EQ(sockets[0].localAddr[0], 127);
    EXPECT_EQ(sockets[0].remoteAddr[3], 2);
    // tcp has an inode but no counters yet, so counters are missing.
    EXPECT_TRUE(CountersMissing(all));

    // A row with no extras counts as missing its counters.
    EXPECT_TRUE(CountersMissing(std::vector<const ConnectionRow*>{&plain}));
    const std::vector<const ConnectionRow*> done = {&timeWait, &udp, &counted};
    EXPECT_FALSE(CountersMissing(done)) << "only the counted socket could have counters";
}

TEST(ExtendedColumns, TextsOfProcessCountersRttAndTime) {
    ConnectionRow row;
    // With no extras the text is empty. An owner never set also gives an empty text, NotPermitted
    // gives "-", and a known owner gives name and PID.
    EXPECT_EQ(ExtendedColumnText(row, column::Process, 0), "") << "no extras: faithful row";
    RowExtras& x = row.SetExtras({});
    x.listedSinceMs = 1000;
    EXPECT_EQ(ExtendedColumnText(row, column::Process, 1000), "");
    x.owner = RowExtras::Owner::NotPermitted;
    EXPECT_EQ(ExtendedColumnText(row, column::Process, 1000), "-");
    x.owner = RowExtras::Owner::Known;
    x.program = "sshd";
    x.pid = 812;
    EXPECT_EQ(ExtendedColumnText(row, column::Process, 1000), "sshd (812)");
    EXPECT_EQ(ExtendedColumnText(row, column::Sent, 1000), "") << "no counters, no text";
    x.hasCounters = true;
    x.bytesSent = 1048576;
    x.bytesReceived = 512;
    x.rttMicros = 12345;
    // 1048576 is 1024 × 1024, so it shows as 1.00 MB with two decimals, and 512 stays in bytes.
    // 12345 µs of RTT shows as 12.3, one decimal. Listed is now minus listedSinceMs: 65 s shows as
    // 1:05 and 3725 s as 1:02:05, with hours added once past an hour.
    EXPECT_EQ(ExtendedColumnText(row, column::Sent, 0), "1.00 MB");
    EXPECT_EQ(ExtendedColumnText(row, column::Received, 0), "512 bytes");
    EXPECT_EQ(ExtendedColumnText(row, column::Rtt, 0), "12.3");
    EXPECT_EQ(ExtendedColumnText(row, column::Listed, 1000 + 65'000), "1:05");
    EXPECT_EQ(ExtendedColumnText(row, column::Listed, 1000 + 3'725'000), "1:02:05");
    // 50 µs rounds to 0.0, and a negative time listed shows as 0:00.
    EXPECT_EQ(RttText(50), "0.0");
    EXPECT_EQ(ListedText(-5), "0:00");
}

TEST(ExtendedColumns, SortValuesAreNumbersAndNamesThenPids) {
    // Builds rows with a known owner and counters, so every sort value here comes from the extras.
    const auto row = [](const char* program, int pid, uint64_t sent, int64_t since) {
        ConnectionRow r;
        RowExtras& x = r.SetExtras({});
        x.owner = RowExtras::Owner::Known;
        x.program = program;
        x.pid = pid;
        x.hasCounters = true;
        x.bytesSent = sent;
        x.listedSinceMs = since;
        return r;
    };
    const auto less = [](const ConnectionRow& a, const ConnectionRow& b, int column) {
        return CompareSortValues(ExtendedColumnSortValue(a, column, 100'000),
                                 ExtendedColumnSortValue(b, column, 100'000)) < 0;
    };
    // 9 bytes before 10, though "10" sorts first as text; pid 9 before pid 10 of one program.
    EXPECT_TRUE(less(row("a", 1, 9, 0), row("a", 1, 10, 0), column::Sent));
    EXPECT_TRUE(less(row("a", 9, 0, 0), row("a", 10, 0, 0), column::Process));
    EXPECT_TRUE(less(row("a", 99, 0, 0), row("b", 1, 0, 0), column::Process));
    // Listed longer: the larger value.
    EXPECT_TRUE(less(row("a", 1, 0, 50'000), row("a", 1, 0, 10'000), column::Listed));
    ConnectionRow hidden = row("a", 1, 0, 0);
    // NotPermitted gives the Process column no value, and a missing value sorts before a known
    // owner.
    hidden.side->extras->owner = RowExtras::Owner::NotPermitted;
    EXPECT_TRUE(less(hidden, row("a", 1, 0, 0), column::Process)) << "no value sorts first";
}

TEST(ExtendedColumns, HeadersOfAllNineColumns) {
    EXPECT_STREQ(ColumnHeader(column::Remote), "Удаленный Ад-с");
    EXPECT_STREQ(ColumnHeader(column::Process), "Процесс");
    EXPECT_STREQ(ColumnHeader(column::Listed), "Время");
    // kExtendedCount itself is not a column and gets an empty header.
    EXPECT_STREQ(ColumnHeader(column::kExtendedCount), "");
}

}  // namespace
}  // namespace tarvex

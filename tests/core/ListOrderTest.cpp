/*
 * Checks how list rows sort by column, how header clicks step through sort states, and which rows
 * count as the same socket. Rows are built with Tcp4, Udp4 and Tcp6, then sorted through
 * BaseColumnSortValue and CompareSortValues. The resulting order is read back through the remote
 * port each row carries.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/ListOrder.h"
#include "core/RowIdentity.h"
#include "fakes/FakePlatform.h"

namespace tarvex {
namespace {

using test::Addr;
using test::Port;

ConnectionRow Tcp4(const char* local, uint16_t localPort, const char* remote, uint16_t remotePort,
                   uint32_t state = 5) {
    // The record lists local address, remote address, local port, remote port and the listening
    // flag. The state defaults to 5, which the ordering test below names as established.
    ConnectionRow row;
    row.protocol = kProtocolTcp;
    row.record = {Addr(local), Addr(remote), Port(localPort), Port(remotePort), false};
    row.tcpState = RowStateNumber(state);
    return row;
}

ConnectionRow Udp4(const char* local, uint16_t localPort) {
    ConnectionRow row;
    row.protocol = kProtocolUdp;
    // A UDP row has no remote end: its remote address and port are 0 and the listening flag is
    // set.
    row.record = {Addr(local), 0, Port(localPort), 0, true};
    return row;
}

ConnectionRow Tcp6(std::array<uint8_t, 16> remote, uint16_t remotePort) {
    RowEnds ends;
    ends.remoteAddr = remote;
    ends.remotePort = remotePort;
    ends.state = 5;
    ConnectionRow row = Ipv6EndsRow(ends);
    row.protocol = kProtocolTcp;
    return row;
}

// Orders rows by one column the way the list does, and gives back their remote ports.
std::vector<uint16_t> RemotePortsSortedBy(std::vector<ConnectionRow> rows, int column) {
    // A stable sort keeps rows with equal keys in input order, and the expected port lists depend
    // on that.
    std::stable_sort(rows.begin(), rows.end(), [column](const auto& a, const auto& b) {
        return CompareSortValues(BaseColumnSortValue(a, column), BaseColumnSortValue(b, column)) <
               0;
    });
    std::vector<uint16_t> ports;
    for (const auto& r : rows) ports.push_back(r.Ends().remotePort);
    return ports;
}

TEST(ListOrderTest, EndpointsSortByValueNotByText) {
    const std::vector<ConnectionRow> rows = {
        Tcp4("10.0.0.1", 5000, "10.0.0.10", 1),  // "10.0.0.10" sorts before "10.0.0.9" as text
        Tcp4("10.0.0.1", 5000, "10.0.0.9", 2),
        Tcp4("10.0.0.1", 5000, "9.255.255.255", 3),
        Tcp4("10.0.0.1", 5000, "10.0.0.9", 10000),  // ports as numbers: 10000 after 443
        Tcp4("10.0.0.1", 5000, "10.0.0.9", 443),
        Tcp4("10.0.0.1", 5000, "200.1.1.1", 4),  // a byte above 127 stays above
    };
    EXPECT_EQ(RemotePortsSortedBy(rows, 0), (std::vector<uint16_t>{3, 2, 443, 10000, 1, 4}));
}

TEST(ListOrderTest, Ipv4BeforeIpv6AndIpv6ByItsBytes) {
    std::array<uint8_t, 16> low{}, high{};
    low[15] = 1;     // ::1
    high[0] = 0x20;  // 2000::
    const std::vector<ConnectionRow> rows = {
        Tcp6(high, 1),
        Tcp4("255.255.255.255", 0, "255.255.255.255", 2),
        Tcp6(low, 3),
    };
    EXPECT_EQ(RemotePortsSortedBy(rows, 0), (std::vector<uint16_t>{2, 3, 1}));
}

TEST(ListOrderTest, LocalColumnProtocolAndState) {
    const std::vector<ConnectionRow> rows = {
        Tcp4("127.0.0.1", 80, "1.1.1.1", 1, 11),
        Udp4("0.0.0.0", 53),  // remote port 0
        Tcp4("127.0.0.1", 22, "1.1.1.1", 2, 2),
        Tcp4("0.0.0.0", 9000, "1.1.1.1", 3, 5),
    };
    EXPECT_EQ(RemotePortsSortedBy(rows, 1), (std::vector<uint16_t>{0, 3, 2, 1}));
    EXPECT_EQ(RemotePortsSortedBy(rows, 2), (std::vector<uint16_t>{1, 2, 3, 0}));
    // By the state's number: UDP (none) first, then listening 2, established 5, time wait 11.
    EXPECT_EQ(RemotePortsSortedBy(rows, 3), (std::vector<uint16_t>{0, 2, 3, 1}));
}

TEST(ListOrderTest, CompareSortValues) {
    const struct {
        SortValue a;
        SortValue b;
        int sign;
    } cases[] = {
        {uint64_t{2}, uint64_t{10}, -1},
        {uint64_t{10}, uint64_t{10}, 0},
        {uint64_t{1} << 40, uint64_t{7}, 1},
        {std::monostate{}, uint64_t{0}, -1},
        {std::monostate{}, std::monostate{}, 0},
        {std::string("\x7f"), std::string("\x80"), -1},
        {std::string("ab"), std::string("abc"), -1},
        {std::string("b"), std::string("abc"), 1},
    };
    // Each pair is also compared reversed, which must give the opposite sign. An empty value sorts
    // before any number. Strings compare as unsigned bytes, so 0x7f precedes 0x80, and a prefix
    // precedes the longer string.
    for (const auto& c : cases) {
        const auto order = CompareSortValues(c.a, c.b);
        const int sign = order < 0 ? -1 : (order > 0 ? 1 : 0);
        EXPECT_EQ(sign, c.sign) << "case " << (&c - cases);
        const auto back = CompareSortValues(c.b, c.a);
        EXPECT_EQ(back < 0 ? -1 : (back > 0 ? 1 : 0), -c.sign) << "case " << (&c - cases);
    }
}

TEST(ListOrderTest, HeaderClicksCycleThroughThreeStates) {
    const struct {
        SortState from;
        int clicked;
        SortState to;
    } cases[] = {
        {{-1, false}, 0, {0, false}},  // first click: ascending
        {{0, false}, 0, {0, true}},    // again: descending
        {{0, true}, 0, {-1, false}},   // third: the kernel's order
        {{0, true}, 3, {3, false}},    // another column starts ascending
        {{2, false}, 1, {1, false}},  {{2, false}, -1, {-1, false}},
    };
    // Clicking the sorted column steps ascending, descending, then unsorted (-1). Clicking another
    // column starts it ascending, and a click on column -1 clears the sort.
    for (const auto& c : cases) {
        EXPECT_EQ(NextSortState(c.from, c.clicked), c.to)
            << c.from.column << (c.from.descending ? " desc" : " asc") << " click " << c.clicked;
    }
}

TEST(RowIdentityTest, SameSocketSameKeyWhateverItsTextsAndState) {
    ConnectionRow a = Tcp4("10.0.0.1", 5000, "10.0.0.2", 80, 5);
    ConnectionRow b = Tcp4("10.0.0.1", 5000, "10.0.0.2", 80, 11);
    a.remote = "10.0.0.2:http";
    b.remote = "server.example:http";
    // The key ignores the display text and the TCP state. It does depend on every address and
    // port, on the protocol and on which end is local, so the reversed pair gets a key of its own.
    EXPECT_EQ(IdentityKey(a), IdentityKey(b));

    const ConnectionRow others[] = {
        Tcp4("10.0.0.1", 5001, "10.0.0.2", 80), Tcp4("10.0.0.1", 5000, "10.0.0.2", 81),
        Tcp4("10.0.0.1", 5000, "10.0.0.3", 80), Tcp4("10.0.0.9", 5000, "10.0.0.2", 80),
        Tcp4("10.0.0.2", 80, "10.0.0.1", 5000),  // the other end of the same connection
    };
    for (const auto& other : others) EXPECT_NE(IdentityKey(a), IdentityKey(other));
    // UDP and TCP on the same port are two sockets.
    EXPECT_NE(IdentityKey(Udp4("0.0.0.0", 53)), IdentityKey(Tcp4("0.0.0.0", 53, "0.0.0.0", 0, 2)));
}

}  // namespace
}  // namespace tarvex

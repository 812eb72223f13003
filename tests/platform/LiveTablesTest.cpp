// The tables of the running kernel, with sockets the test opens on loopback.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <tuple>

#include "fakes/FakePlatform.h"
#include "platform/EntryCompare.h"
#include "platform/LoopbackSockets.h"
#include "platform/RecordedData.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/UniqueFd.h"

namespace tarvex::test {
namespace {

// Matching uses Entry's operator==, so an entry counts only when every field that operator
// compares is equal, including the state of a TCP row.
template <class Entry>
bool Contains(const std::vector<Entry>& entries, const Entry& wanted) {
    return std::find(entries.begin(), entries.end(), wanted) != entries.end();
}

// Matches either end, so a port counts as present even when it shows only as the remote end of a
// connection; ports are compared in the network order that LocalPort returns.
bool HasPort(const std::vector<TcpEntry>& entries, uint32_t port) {
    return std::any_of(entries.begin(), entries.end(), [port](const TcpEntry& e) {
        return e.localPort == port || e.remotePort == port;
    });
}

// Fields are turned to host order so that tuple comparison orders them numerically; on a
// little-endian host port 256 is stored as 0x0001 and port 80 as 0x5000, so raw values would put
// 256 first, while ntohs gives 80 < 256.
auto HostKey(const TcpEntry& e) {
    return std::make_tuple(ntohl(e.localAddr), ntohs(e.localPort), ntohl(e.remoteAddr),
                           ntohs(e.remotePort));
}

// procRoot only matters when useNetlink is false; tests point it at recorded files or an empty
// temporary folder instead of the live /proc.
LinuxPlatformOptions Options(bool useNetlink, std::string procRoot = "/proc") {
    LinuxPlatformOptions options;
    options.useNetlink = useNetlink;
    options.procRoot = std::move(procRoot);
    return options;
}

// Ports go in exactly as given, so callers pass them in network order from LocalPort; state 2
// marks a listener and 5 each end of an open connection in these tests.
TcpEntry Row(uint32_t state, const char* local, uint32_t localPort, const char* remote,
             uint32_t remotePort) {
    return {state, Addr(local), localPort, Addr(remote), remotePort};
}

// Netlink and the /proc fallback; every check runs on both.
class LiveTables : public ::testing::TestWithParam<bool> {
  protected:
    // Built per test from the parameter: true reads through netlink, false through the /proc text
    // files.
    LinuxPlatform platform{Options(GetParam())};
};

TEST_P(LiveTables, ListenerAndBothEndsOfAConnection) {
    const UniqueFd listener = Listener(AF_INET, "127.0.0.1");
    const uint32_t port = LocalPort(listener);
    const UniqueFd client = ConnectTo(AF_INET, "127.0.0.1", port);
    // The accepted descriptor is never used but is held so the server end stays open until the
    // table has been read.
    const UniqueFd server = Accept(listener);
    const uint32_t clientPort = LocalPort(client);

    const TcpTable table = platform.ReadTcpTable();
    ASSERT_EQ(table.status, TableStatus::Ok);
    EXPECT_TRUE(Contains(table.entries, Row(2, "127.0.0.1", port, "0.0.0.0", 0)));
    EXPECT_TRUE(Contains(table.entries, Row(5, "127.0.0.1", clientPort, "127.0.0.1", port)));
    EXPECT_TRUE(Contains(table.entries, Row(5, "127.0.0.1", port, "127.0.0.1", clientPort)));
    // The size is a 4-byte count plus 20 bytes (five 32-bit fields) per entry; with 3 rows it is 4
    // + 60 = 64.
    EXPECT_EQ(table.SizeValue(), 4 + 20 * table.entries.size());
}

// UDP entries hold only the local address and port, so the connected socket is matched by its
// local end and its peer appears nowhere.
TEST_P(LiveTables, BoundAndConnectedUdpSocketsAreListed) {
    const UniqueFd bound = Bound(AF_INET, SOCK_DGRAM, "127.0.0.1");
    const UniqueFd connected = Bound(AF_INET, SOCK_DGRAM, "127.0.0.2");
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // LocalPort already gives network order, so no htons is applied.
    to.sin_port = static_cast<uint16_t>(LocalPort(bound));
    to.sin_addr.s_addr = Addr("127.0.0.1");
    // Connecting a datagram socket only sets its default peer; nothing needs to listen on the
    // other side.
    ASSERT_EQ(::connect(connected.Get(), reinterpret_cast<sockaddr*>(&to), sizeof(to)), 0);

    const UdpTable table = platform.ReadUdpTable();
    ASSERT_EQ(table.status, TableStatus::Ok);
    EXPECT_TRUE(Contains(table.entries, UdpEntry{Addr("127.0.0.1"), LocalPort(bound)}));
    EXPECT_TRUE(Contains(table.entries, UdpEntry{Addr("127.0.0.2"), LocalPort(connected)}));
}

// Sockets bound to an IPv4-mapped IPv6 address must come back as plain IPv4 rows, while the ::1
// listener has no IPv4 form and must be left out.
TEST_P(LiveTables, MappedIpv6SocketsShowAsIpv4AndIpv6OnlyOnesNot) {
    const UniqueFd listener = Listener(AF_INET6, "::ffff:127.0.0.1");
    const uint32_t port = LocalPort(listener);
    const UniqueFd client = ConnectTo(AF_INET6, "::ffff:127.0.0.1", port);
    const UniqueFd server = Accept(listener);
    const uint32_t clientPort = LocalPort(client);
    const UniqueFd v6Only = Listener(AF_INET6, "::1");
    const UniqueFd udp = Bound(AF_INET6, SOCK_DGRAM, "::ffff:127.0.0.1");

    const TcpTable tcp = platform.ReadTcpTable();
    ASSERT_EQ(tcp.status, TableStatus::Ok);
    EXPECT_TRUE(Contains(tcp.entries, Row(2, "127.0.0.1", port, "0.0.0.0", 0)));
    EXPECT_TRUE(Contains(tcp.entries, Row(5, "127.0.0.1", clientPort, "127.0.0.1", port)));
    EXPECT_TRUE(Contains(tcp.entries, Row(5, "127.0.0.1", port, "127.0.0.1", clientPort)));
    // HasPort checks both ends, so this proves no row of any kind carries the ::1 listener's port.
    EXPECT_FALSE(HasPort(tcp.entries, LocalPort(v6Only)));

    const UdpTable udpTable = platform.ReadUdpTable();
    // Only presence is checked here; the UDP status is not asserted.
    EXPECT_TRUE(Contains(udpTable.entries, UdpEntry{Addr("127.0.0.1"), LocalPort(udp)}));
}

// Listeners are opened out of address order so that a table that merely kept creation order would
// fail the check.
TEST_P(LiveTables, Sorted) {
    std::vector<UniqueFd> sockets;
    // Each UniqueFd is moved into the vector and stays open until the test ends, so all three are
    // in the table when it is read.
    for (const char* address : {"127.0.0.3", "127.0.0.1", "127.0.0.2"}) {
        sockets.push_back(Listener(AF_INET, address));
    }
    const TcpTable tcp = platform.ReadTcpTable();
    ASSERT_EQ(tcp.status, TableStatus::Ok);
    EXPECT_TRUE(std::is_sorted(
        tcp.entries.begin(), tcp.entries.end(),
        [](const TcpEntry& a, const TcpEntry& b) { return HostKey(a) < HostKey(b); }));

    const UdpTable udp = platform.ReadUdpTable();
    ASSERT_EQ(udp.status, TableStatus::Ok);
    EXPECT_TRUE(std::is_sorted(udp.entries.begin(), udp.entries.end(),
                               [](const UdpEntry& a, const UdpEntry& b) {
                                   // UDP rows are ordered by local address, then local port, both
                                   // in host order, the same rule HostKey applies to the local
                                   // half of a TCP row.
                                   return std::make_tuple(ntohl(a.localAddr), ntohs(a.localPort)) <
                                          std::make_tuple(ntohl(b.localAddr), ntohs(b.localPort));
                               }));
}

// Sockets that share an address and port are separate entries, each listed.
TEST_P(LiveTables, SocketsSharingAPortAreEachListed) {
    // SO_REUSEPORT has to be set on both sockets before bind, or the second bind to the same
    // address and port fails with EADDRINUSE.
    const auto sharing = [](const char* address, uint32_t port) {
        UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        const int on = 1;
        EXPECT_EQ(::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEPORT, &on, sizeof on), 0);
        sockaddr_in in{};
        in.sin_family = AF_INET;
        // The port is expected in network order; 0 lets the kernel choose one.
        in.sin_port = static_cast<uint16_t>(port);
        ::inet_pton(AF_INET, address, &in.sin_addr);
        EXPECT_EQ(::bind(fd.Get(), reinterpret_cast<sockaddr*>(&in), sizeof in), 0);
        return fd;
    };
    // The first socket gets a port chosen by the kernel and the second is bound to that same port.
    const UniqueFd first = sharing("127.0.0.1", 0);
    const uint32_t port = LocalPort(first);
    const UniqueFd second = sharing("127.0.0.1", port);

    const UdpTable udp = platform.ReadUdpTable();
    ASSERT_EQ(udp.status, TableStatus::Ok);
    const UdpEntry shared{Addr("127.0.0.1"), port};
    // Exactly 2: a source that merged equal entries would report 1.
    EXPECT_EQ(std::count_if(udp.entries.begin(), udp.entries.end(),
                            [&](const UdpEntry& e) {
                                return e.localAddr == shared.localAddr &&
                                       e.localPort == shared.localPort;
                            }),
              2);
}

// Gives test names such as Sources/LiveTables.Sorted/Netlink for true and .../ProcNet for false.
INSTANTIATE_TEST_SUITE_P(Sources, LiveTables, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Netlink" : "ProcNet"; });

// Other programs open and close sockets between two reads: the sources must agree on a
// read that nothing disturbed, found by reading until two netlink reads around a /proc read
// are equal.
TEST(LiveTablesAgree, NetlinkAndProcNetGiveTheSameTables) {
    // The sockets stay open through the loop so both tables hold rows of the test's own besides
    // whatever other programs have.
    const UniqueFd listener = Listener(AF_INET, "127.0.0.1");
    const UniqueFd client = ConnectTo(AF_INET, "127.0.0.1", LocalPort(listener));
    const UniqueFd server = Accept(listener);
    const UniqueFd udp = Bound(AF_INET, SOCK_DGRAM, "127.0.0.1");
    // Built with default options; the loop treats it as the netlink reader and compares it with
    // the /proc one.
    LinuxPlatform netlink;
    LinuxPlatform proc(Options(false));

    bool tcpAgreed = false;
    bool udpAgreed = false;
    // At most 50 rounds with a 20 ms pause, about a second in all; the loop stops early once both
    // protocols have agreed.
    for (int attempt = 0; attempt < 50 && !(tcpAgreed && udpAgreed); ++attempt) {
        const auto before = netlink.ReadTcpTable().entries;
        const auto viaProc = proc.ReadTcpTable().entries;
        const auto after = netlink.ReadTcpTable().entries;
        // Each flag is latched once set, so a later disturbed round cannot undo an earlier clean
        // one; equality needs both sources to list the same rows in the same order.
        tcpAgreed = tcpAgreed || (before == after && viaProc == after);
        const auto udpBefore = netlink.ReadUdpTable().entries;
        const auto udpViaProc = proc.ReadUdpTable().entries;
        const auto udpAfter = netlink.ReadUdpTable().entries;
        udpAgreed = udpAgreed || (udpBefore == udpAfter && udpViaProc == udpAfter);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(tcpAgreed);
    EXPECT_TRUE(udpAgreed);
}

// The /proc fallback pointed at recorded files, and at places where there is no table.
TEST(ProcNetFallback, RecordedRootGivesTheSortedTables) {
    // The expected rows are the 4 rows from net/tcp and the 3 mapped rows from net/tcp6, merged
    // into one sorted list of 7.
    LinuxPlatform platform(Options(false, DataPath("proc")));
    const TcpTable tcp = platform.ReadTcpTable();
    ASSERT_EQ(tcp.status, TableStatus::Ok);
    const std::vector<TcpEntry> expected = {
        Tcp(2, "0.0.0.0", 2024, "0.0.0.0", 0),
        Tcp(2, "127.0.0.1", 45871, "0.0.0.0", 0),
        Tcp(5, "127.0.0.1", 45871, "127.0.0.2", 45872),
        Tcp(2, "127.0.0.1", 45875, "0.0.0.0", 0),
        Tcp(5, "127.0.0.1", 45875, "127.0.0.1", 52760),
        Tcp(5, "127.0.0.1", 52760, "127.0.0.1", 45875),
        Tcp(5, "127.0.0.2", 45872, "127.0.0.1", 45871),
    };
    EXPECT_EQ(tcp.entries, expected);
    const UdpTable udp = platform.ReadUdpTable();
    const std::vector<UdpEntry> expectedUdp = {Udp("127.0.0.1", 45873), Udp("127.0.0.1", 45877),
                                               Udp("127.0.0.3", 45874)};
    EXPECT_EQ(udp.entries, expectedUdp);
}

TEST(ProcNetFallback, MissingFilesMeanNoTableAndUnreadableOnesFail) {
    // mkdtemp fills in the XXXXXX in place and makes an empty folder, so no net/tcp file exists
    // under this root.
    char pattern[] = "/tmp/tarvex-proc-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path root = pattern;
    LinuxPlatform platform(Options(false, root.string()));

    EXPECT_EQ(platform.ReadTcpTable().status, TableStatus::NoTable);
    // A missing table has size 0, unlike an empty Ok table, whose count field alone gives 4.
    EXPECT_EQ(platform.ReadTcpTable().SizeValue(), 0u);

    // A directory where the text should be cannot be read at all.
    std::filesystem::create_directories(root / "net" / "tcp");
    // The path now exists but is a directory, so the read fails with EISDIR and reports Failed
    // rather than NoTable.
    const TcpTable failed = platform.ReadTcpTable();
    EXPECT_EQ(failed.status, TableStatus::Failed);
    EXPECT_EQ(failed.error, EISDIR);
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace tarvex::test

// Interfaces and protocol counters read from the real kernel, in a namespace of the test's own.
#include <gtest/gtest.h>
#include <net/if.h>

#include <algorithm>
#include <string>

#include "fakes/FakePlatform.h"
#include "fakes/TestNetworkNamespace.h"
#include "platform/linux/LinuxPlatform.h"

namespace tarvex::test {
namespace {

// Builds a veth pair in a network namespace of the test's own and checks LinuxPlatform's adapter,
// counter and protocol reads against what the setup made and sent. SetUp skips every test when no
// namespace could be entered and fails on any other setup error. Each test then builds its own
// platform through Platform(), reading /proc through the thread's view. kDatagrams datagrams of
// kPayload bytes set the lower bound the counters must grow by: 50 × 1000 = 50,000 octets.
constexpr int kDatagrams = 50;
constexpr std::size_t kPayload = 1000;

class InterfaceReadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Missing namespace support skips the test; a namespace entered with a reported problem
        // fails it instead.
        if (!ns.Entered()) GTEST_SKIP() << "no network namespace: " << ns.Why();
        ASSERT_TRUE(ns.Why().empty()) << ns.Why();
        // A veth pair: what tvx0 sends arrives at tvx1. No IPv6 addresses, so the only traffic
        // is the test's; a fixed neighbour, so no ARP is needed.
        for (const char* command : {
                 "link add tvx0 address 02:11:22:33:44:55 type veth peer name tvx1",
                 "link set tvx0 addrgenmode none",
                 "link set tvx1 addrgenmode none",
                 "addr add 10.200.0.1/24 dev tvx0",
                 "link set tvx0 up",
                 "link set tvx1 up",
                 "route add default via 10.200.0.254 dev tvx0",
                 "neigh add 10.200.0.2 lladdr 02:11:22:33:44:66 dev tvx0 nud permanent",
             }) {
            ASSERT_TRUE(TestNetworkNamespace::Ip(command)) << command;
        }
        // if_nametoindex returns 0 for an unknown name, so the assertion catches a failed link
        // add.
        index = ::if_nametoindex("tvx0");
        peer = ::if_nametoindex("tvx1");
        ASSERT_NE(index, 0u);
    }

    // The thread's own /proc view (the namespace belongs to this thread), no lease files.
    LinuxPlatform Platform() {
        LinuxPlatformOptions options;
        options.procRoot = "/proc/thread-self";
        options.leaseRoot = "/nonexistent";
        return LinuxPlatform(options);
    }

    TestNetworkNamespace ns;
    uint32_t index = 0;
    uint32_t peer = 0;
};

TEST_F(InterfaceReadTest, ListAndRecordShowTheInterfaceAsMade) {
    LinuxPlatform platform = Platform();
    const auto list = platform.ReadAdapterList();
    ASSERT_TRUE(list);
    std::vector<std::string> names;
    // description carries the kernel's interface name, which is what the expected list compares.
    for (const AdapterListEntry& entry : *list) names.push_back(entry.description);
    EXPECT_EQ(names, (std::vector<std::string>{"lo", "tvx1", "tvx0"}));

    const auto record = platform.ReadAdapter(index);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->description, "tvx0");
    EXPECT_EQ(record->type, if_type::Ethernet);
    EXPECT_EQ(record->hardwareAddress, (std::vector<uint8_t>{0x02, 0x11, 0x22, 0x33, 0x44, 0x55}));
    ASSERT_TRUE(record->firstAddress);
    EXPECT_EQ(record->firstAddress->address, Addr("10.200.0.1"));
    EXPECT_EQ(record->firstAddress->mask, Addr("255.255.255.0"));
    // The gateway comes from the default route added in SetUp, and dhcpServer stays empty because
    // the lease root holds nothing.
    EXPECT_EQ(record->gateway, Addr("10.200.0.254"));
    EXPECT_EQ(record->dhcpServer, std::nullopt);

    const auto loopback = platform.ReadAdapter(::if_nametoindex("lo"));
    ASSERT_TRUE(loopback);
    EXPECT_EQ(loopback->type, if_type::Loopback);
    EXPECT_EQ(loopback->firstAddress->address, Addr("127.0.0.1"));
    // Loopback has no default route through it, so no gateway is reported.
    EXPECT_EQ(loopback->gateway, std::nullopt);
}

TEST_F(InterfaceReadTest, CountersGrowByWhatWasSent) {
    LinuxPlatform platform = Platform();
    const auto before = platform.ReadAdapter(index);
    const auto peerBefore = platform.ReadAdapter(peer);
    const auto udpBefore = platform.ReadUdpStatistics();
    ASSERT_TRUE(before && peerBefore && udpBefore);

    ASSERT_EQ(TestNetworkNamespace::SendDatagrams("10.200.0.1", "10.200.0.2", kDatagrams, kPayload),
              kDatagrams);

    const auto after = platform.ReadAdapter(index);
    const auto peerAfter = platform.ReadAdapter(peer);
    const auto udpAfter = platform.ReadUdpStatistics();
    ASSERT_TRUE(after && peerAfter && udpAfter);
    // Greater-or-equal, not equal: each datagram also carries UDP, IP and Ethernet headers, so
    // 50,000 payload octets is only the floor.
    EXPECT_GE(after->outOctets - before->outOctets, kDatagrams * kPayload);
    EXPECT_GE(peerAfter->inOctets - peerBefore->inOctets, kDatagrams * kPayload);
    // UDP counters are per namespace, so only the test's sends move them.
    EXPECT_GE(udpAfter->outDatagrams - udpBefore->outDatagrams, uint64_t{kDatagrams});
    EXPECT_EQ(after->outErrors, 0u);
}

TEST_F(InterfaceReadTest, ARemovedInterfaceReadsAsGoneAndTheRestStillRead) {
    LinuxPlatform platform = Platform();
    ASSERT_TRUE(platform.ReadAdapter(index));
    ASSERT_TRUE(TestNetworkNamespace::Ip("link del tvx0"));  // takes its peer with it
    // A deleted interface reads as nullopt, and so does its peer, which went with it.
    EXPECT_EQ(platform.ReadAdapter(index), std::nullopt);
    EXPECT_EQ(platform.ReadAdapter(peer), std::nullopt);
    const auto loopback = platform.ReadAdapter(::if_nametoindex("lo"));
    ASSERT_TRUE(loopback);
    EXPECT_EQ(loopback->description, "lo");
    const auto list = platform.ReadAdapterList();
    ASSERT_TRUE(list);
    // Only lo is left in the namespace once the pair is gone.
    EXPECT_EQ(list->size(), 1u);
}

TEST_F(InterfaceReadTest, ProtocolCountersOfTheNamespaceAreRead) {
    LinuxPlatform platform = Platform();
    const auto ip = platform.ReadIpStatistics();
    const auto tcp = platform.ReadTcpStatistics();
    const auto icmp = platform.ReadIcmpStatistics();
    ASSERT_TRUE(ip && tcp && icmp);
    EXPECT_EQ(tcp->maxConn, kTcpMaxConnDynamic);
    EXPECT_GT(ip->defaultTtl, 0u);
    // The forwarding counter has two valid values, 1 and 2; anything else means a misread.
    EXPECT_TRUE(ip->forwarding == 1 || ip->forwarding == 2);
}

}  // namespace
}  // namespace tarvex::test

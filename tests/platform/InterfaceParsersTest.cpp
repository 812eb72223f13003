// The readers behind the interface dialog, on recorded data: rtnetlink links and addresses,
// /proc/net/route, lease files, the speed file and the kinds of links.
#include <gtest/gtest.h>
#include <linux/if_arp.h>

#include <string>
#include <vector>

#include "fakes/FakePlatform.h"
#include "platform/RecordedData.h"
#include "platform/linux/AdapterReader.h"
#include "platform/linux/DhcpLeases.h"
#include "platform/linux/LeaseFileParser.h"
#include "platform/linux/ProcNetRouteParser.h"
#include "platform/linux/RtNetlinkParser.h"

namespace tarvex::test {
namespace {

// Feeds recorded kernel dumps and hand-written text to the parsers behind the interface dialog,
// with no live system involved. Rtnetlink batches are parsed against kRecordedSequence, the
// sequence number the recorded answers carry. Each batch call appends what it found to a caller's
// vector and reports Done, More or Error, so a reader can tell whether to keep reading. Route,
// lease and speed input are plain strings or a recorded folder tree. Each test pairs the recorded
// case with edge cases such as foreign sequence numbers, cut input, partial names and malformed
// fields.
constexpr uint32_t kRecordedSequence = 7;

TEST(RtNetlinkParser, RecordedLinkDumpListsEveryLinkInOrder) {
    const std::string data = RecordedText("rtnetlink/links.bin");
    std::vector<LinkInfo> links;
    // Links are appended to the vector rather than returned; Done means this recorded batch
    // completed the request.
    const RtNetlinkBatch batch = ParseLinkBatch(AsBytes(data), kRecordedSequence, links);
    EXPECT_EQ(batch.status, RtNetlinkBatch::Status::Done);
    ASSERT_EQ(links.size(), 5u);
    const struct {
        uint32_t index;
        const char* name;
        uint16_t type;
        const char* kind;
    } expected[] = {{1, "lo", ARPHRD_LOOPBACK, ""},
                    {2, "rec1", ARPHRD_ETHER, "veth"},
                    {3, "rec0", ARPHRD_ETHER, "veth"},
                    {4, "rec2", ARPHRD_ETHER, "bridge"},
                    {5, "rec3", ARPHRD_NONE, "tun"}};
    // The expected table is in recorded order, so the loop checks order as well as content; an
    // empty kind is what lo has.
    for (std::size_t i = 0; i < links.size(); ++i) {
        EXPECT_EQ(links[i].index, expected[i].index);
        EXPECT_EQ(links[i].name, expected[i].name);
        EXPECT_EQ(links[i].linkType, expected[i].type) << expected[i].name;
        EXPECT_EQ(links[i].kind, expected[i].kind) << expected[i].name;
    }
    // links[2] is rec0, the only link whose hardware address is checked byte for byte.
    EXPECT_EQ(links[2].hardwareAddress, (std::vector<uint8_t>{0x02, 0x00, 0x5e, 0x10, 0x20, 0x30}));
    // ARPHRD_NONE links like this tun carry no hardware address at all, not a zeroed one.
    EXPECT_TRUE(links[4].hardwareAddress.empty()) << "a tun device has none";
    // The recording sent its traffic to 127.0.0.1: loopback received all it sent.
    EXPECT_GT(links[0].txBytes, 0u);
    EXPECT_EQ(links[0].rxBytes, links[0].txBytes);
    // rec3 saw no traffic during the recording, so its counters must read exactly zero.
    EXPECT_EQ(links[4].txBytes, 0u);
}

TEST(RtNetlinkParser, RecordedSingleLinkAnswerEndsTheRequest) {
    const std::string data = RecordedText("rtnetlink/link-rec0.bin");
    std::vector<LinkInfo> links;
    // A single-link answer, not a dump, must still be reported as Done so the caller stops
    // reading.
    const RtNetlinkBatch batch = ParseLinkBatch(AsBytes(data), kRecordedSequence, links);
    EXPECT_EQ(batch.status, RtNetlinkBatch::Status::Done);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].name, "rec0");
    EXPECT_EQ(links[0].index, 3u);
}

TEST(RtNetlinkParser, RecordedAddressDumpGivesIpv4AddressesInOrder) {
    const std::string data = RecordedText("rtnetlink/addresses.bin");
    std::vector<AddressInfo> addresses;
    EXPECT_EQ(ParseAddressBatch(AsBytes(data), kRecordedSequence, addresses).status,
              RtNetlinkBatch::Status::Done);
    ASSERT_EQ(addresses.size(), 4u);
    EXPECT_EQ(addresses[0].index, 1u);
    EXPECT_EQ(addresses[0].address, Addr("127.0.0.1"));
    EXPECT_EQ(addresses[0].prefixLength, 8);
    EXPECT_EQ(addresses[1].address, Addr("192.0.2.10"));  // the primary address first
    EXPECT_EQ(addresses[1].prefixLength, 24);
    // Primary addresses come before the secondary ones of the same subnet.
    EXPECT_EQ(addresses[2].address, Addr("198.51.100.7"));
    EXPECT_EQ(addresses[2].prefixLength, 30);
    EXPECT_EQ(addresses[3].address, Addr("192.0.2.11"));
    const auto first = FirstAddress({addresses.begin() + 1, addresses.end()});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->mask, Addr("255.255.255.0"));
}

// Another request's answers are not ours; a broken or cut datagram is an error, never a
// read beyond its end.
TEST(RtNetlinkParser, ForeignCutAndBrokenDatagrams) {
    const std::string data = RecordedText("rtnetlink/links.bin");
    std::vector<LinkInfo> links;
    // With a sequence number one past the recording's, every message belongs to another request:
    // nothing is kept and More says to wait for our own answer.
    const RtNetlinkBatch foreign = ParseLinkBatch(AsBytes(data), kRecordedSequence + 1, links);
    EXPECT_EQ(foreign.status, RtNetlinkBatch::Status::More);
    EXPECT_TRUE(links.empty());

    // Cuts at 3 bytes, 17 bytes and half the data each leave a message incomplete; each must give
    // Error, never More or a partial success.
    for (const std::size_t cut : {std::size_t{3}, std::size_t{17}, data.size() / 2}) {
        links.clear();
        const auto batch = ParseLinkBatch(AsBytes(data.substr(0, cut)), kRecordedSequence, links);
        EXPECT_EQ(batch.status, RtNetlinkBatch::Status::Error) << cut;
    }

    std::string broken = data;
    // The first message's length field is overwritten so it claims fewer bytes than its own
    // header; the parser must reject this instead of stepping through it.
    broken[0] = '\x08';  // a length below the header's
    broken[1] = broken[2] = broken[3] = '\0';
    links.clear();
    EXPECT_EQ(ParseLinkBatch(AsBytes(broken), kRecordedSequence, links).status,
              RtNetlinkBatch::Status::Error);
}

TEST(ProcNetRouteParser, FirstDefaultGatewayOfTheInterface) {
    const std::string recorded = RecordedText("proc/net/route");
    EXPECT_EQ(DefaultGatewayOf(recorded, "rec0"), Addr("192.0.2.1"));
    EXPECT_EQ(DefaultGatewayOf(recorded, "rec1"), std::nullopt);
    // "rec" is a prefix of rec0 and rec1 but names no interface, so no gateway is found.
    EXPECT_EQ(DefaultGatewayOf(recorded, "rec"), std::nullopt) << "names match whole";

    // The recorded header line is kept so each hand-written case below is read as data lines after
    // it.
    const std::string header = recorded.substr(0, recorded.find('\n') + 1);
    const struct {
        const char* name;
        std::string lines;
        std::optional<uint32_t> gateway;
    } cases[] = {
        {"two defaults: the first",
         "e\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
         "e\t00000000\t0201A8C0\t0003\t0\t0\t200\t00000000\t0\t0\t0\n",
         Addr("192.168.1.1")},
        {"a subnet route only", "e\t0001A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n",
         std::nullopt},
        {"a default route without gateway flag",
         "e\t00000000\t0101A8C0\t0001\t0\t0\t0\t00000000\t0\t0\t0\n", std::nullopt},
        {"a route that is down", "e\t00000000\t0101A8C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n",
         std::nullopt},
        {"a cut last line", "e\t00000000\t0101A8C0\t0003\t0\t0\t0\t0000", std::nullopt},
        {"a malformed gateway", "e\t00000000\t0101A8CX\t0003\t0\t0\t0\t00000000\t0\t0\t0\n",
         std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DefaultGatewayOf(header + c.lines, "e"), c.gateway) << c.name;
    }
}

TEST(LeaseFileParser, KeyValueAndDhclientFormats) {
    // A key=value lease file named by interface index 3; its address and server come from the
    // recorded file.
    const auto networkd = ParseKeyValueLease(RecordedText("leases/run/systemd/netif/leases/3"));
    ASSERT_TRUE(networkd);
    EXPECT_EQ(networkd->address, Addr("192.0.2.10"));
    EXPECT_EQ(networkd->server, Addr("192.0.2.53"));
    EXPECT_EQ(ParseKeyValueLease("ADDRESS=10.0.0.2\n"), std::nullopt) << "no server";
    // A server octet of 300 is out of range, so the whole lease is rejected rather than half read.
    EXPECT_EQ(ParseKeyValueLease("ADDRESS=10.0.0.2\nSERVER_ADDRESS=10.0.0.300\n"), std::nullopt);

    const std::string dhclient = RecordedText("leases/var/lib/dhcp/dhclient.eth1.leases");
    // The dhclient file holds several lease blocks; eth1's answer is the last complete block for
    // it.
    const auto eth1 = ParseDhclientLeases(dhclient, "eth1");
    ASSERT_TRUE(eth1) << "the last complete lease of eth1";
    EXPECT_EQ(eth1->address, Addr("198.51.100.22"));
    EXPECT_EQ(eth1->server, Addr("198.51.100.3"));
    const auto eth2 = ParseDhclientLeases(dhclient, "eth2");
    ASSERT_TRUE(eth2);
    EXPECT_EQ(eth2->server, Addr("198.51.100.2"));
    // Interface names match whole, so "eth" finds no lease; an unclosed block below is not a
    // complete lease either.
    EXPECT_EQ(ParseDhclientLeases(dhclient, "eth"), std::nullopt);
    EXPECT_EQ(ParseDhclientLeases("lease {\n  interface \"eth1\";\n", "eth1"), std::nullopt);
}

// A lease counts only for the address the interface has now.
TEST(DhcpLeases, FoundByIndexOrNameAndOnlyForTheCurrentAddress) {
    // The leases data folder stands in for the filesystem root under which FindDhcpServer looks
    // for lease files by index or by name.
    const std::string root = DataPath("leases");
    const struct {
        const char* name;
        uint32_t index;
        const char* interfaceName;
        const char* address;
        std::optional<uint32_t> server;
    } cases[] = {
        {"networkd", 3, "rec0", "192.0.2.10", Addr("192.0.2.53")},
        {"networkd, another address", 3, "rec0", "192.0.2.11", std::nullopt},
        {"networkd, stale lease", 7, "eth7", "192.0.2.10", std::nullopt},
        {"NetworkManager's own client", 9, "wlan0", "10.4.0.23", Addr("10.4.0.2")},
        {"NetworkManager with dhclient", 9, "enp3s0", "172.16.5.40", Addr("172.16.5.254")},
        {"dhclient", 4, "eth1", "198.51.100.22", Addr("198.51.100.3")},
        {"dhclient, an older lease's address", 4, "eth1", "198.51.100.20", std::nullopt},
        {"no lease", 12, "eth9", "192.0.2.10", std::nullopt},
        {"a name that leaves the folder", 12, "../x", "192.0.2.10", std::nullopt},
    };
    // A server is given only when a lease's address equals the address passed in; a lease for
    // another or older address, or a name like "../x", yields nullopt.
    for (const auto& c : cases) {
        EXPECT_EQ(FindDhcpServer(root, c.index, c.interfaceName, Addr(c.address)), c.server)
            << c.name;
    }
}

TEST(AdapterReader, SpeedFileAndLinkKinds) {
    const struct {
        const char* text;
        std::optional<uint64_t> bits;
    } speeds[] = {{"1000\n", 1'000'000'000}, {"10", 10'000'000},
                  {"-1\n", std::nullopt},    {"4294967295\n", std::nullopt},
                  {"0\n", std::nullopt},     {"fast\n", std::nullopt},
                  {"", std::nullopt}};
    // The speed file holds Mbit/s: "1000" gives 1,000,000,000 bits and "10" without a newline
    // still reads; -1, 4294967295, 0, words and empty text give nullopt.
    for (const auto& s : speeds) EXPECT_EQ(SpeedOfText(s.text), s.bits) << s.text;

    const struct {
        uint16_t linkType;
        bool wireless;
        uint32_t type;
    } kinds[] = {
        {ARPHRD_ETHER, false, if_type::Ethernet},  // wired cards, bridges, veth, bonds, VLANs
        {ARPHRD_ETHER, true, if_type::Ieee80211},
        {ARPHRD_LOOPBACK, false, if_type::Loopback},
        {ARPHRD_PPP, false, if_type::Ppp},
        {ARPHRD_SLIP, false, if_type::Slip},
        {ARPHRD_IEEE802_TR, false, if_type::TokenRing},
        {ARPHRD_FDDI, false, if_type::Fddi},
        {ARPHRD_NONE, false, if_type::Tunnel},  // tun, WireGuard
        {ARPHRD_IPGRE, false, if_type::Tunnel},
        {ARPHRD_SIT, false, if_type::Tunnel},
        {ARPHRD_INFINIBAND, false, if_type::Other},
        {ARPHRD_CAN, false, if_type::Other},
    };
    // The ARP link type alone picks the kind, except ARPHRD_ETHER, which the wireless flag splits
    // into Ethernet and Ieee80211.
    for (const auto& k : kinds) {
        EXPECT_EQ(InterfaceTypeOf(k.linkType, k.wireless), k.type) << k.linkType;
    }
}

}  // namespace
}  // namespace tarvex::test

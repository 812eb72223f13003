// The extended view's parse of sock_diag replies: both families, owner ids and TCP counters.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/tcp.h>

#include <cstring>
#include <vector>

#include "platform/linux/SockDiagParser.h"

namespace tarvex::test {
namespace {

// Builds sock_diag replies by hand (netlink headers, inet_diag_msg bodies, optional INET_DIAG_INFO
// attributes and error answers) and checks what ParseDetailDiag and ParseExactDetails make of
// them: families and addresses, owner uid and inode, TCP state numbers, counters from tcp_info,
// and which replies are ignored. Socket and AddInfo make one message, Datagram frames a list of
// them, and each test passes the bytes to a parser with kOurs, whose sequence every built header
// carries; RepliesToOthersAreNotOurs shows that changing either of its two fields makes the same
// bytes yield nothing.
constexpr DiagReply kOurs{0, 7};

// One reply body plus its attribute bytes, already padded to the 4-byte rtattr boundary so
// Datagram appends them unchanged.
struct Message {
    inet_diag_msg msg{};
    std::vector<std::byte> attributes;
};

// Fixed uid 1000 and inode 4242 on every socket; inet_pton writes 4 or 16 bytes into the 16-byte
// arrays and names the bad text if it fails.
Message Socket(uint8_t family, uint8_t state, const char* local, uint16_t localPort,
               const char* remote, uint16_t remotePort) {
    Message m;
    m.msg.idiag_family = family;
    m.msg.idiag_state = state;
    m.msg.idiag_uid = 1000;
    m.msg.idiag_inode = 4242;
    m.msg.id.idiag_sport = htons(localPort);
    m.msg.id.idiag_dport = htons(remotePort);
    EXPECT_EQ(::inet_pton(family, local, m.msg.id.idiag_src), 1) << local;
    EXPECT_EQ(::inet_pton(family, remote, m.msg.id.idiag_dst), 1) << remote;
    return m;
}

// An INET_DIAG_INFO attribute holding the first `length` bytes of `info`.
void AddInfo(Message& m, const tcp_info& info, std::size_t length) {
    // rta_len counts the 4-byte header and payload but not padding: a length of 5 gives 9, and the
    // resize below pads the bytes from 9 to 12.
    rtattr attr{static_cast<unsigned short>(RTA_LENGTH(length)), INET_DIAG_INFO};
    const auto* a = reinterpret_cast<const std::byte*>(&attr);
    m.attributes.insert(m.attributes.end(), a, a + sizeof attr);
    const auto* i = reinterpret_cast<const std::byte*>(&info);
    m.attributes.insert(m.attributes.end(), i, i + length);
    m.attributes.resize(RTA_ALIGN(m.attributes.size()));
}

// Each message becomes header, body and attributes padded to 4 bytes; done appends NLMSG_DONE with
// a zero int, and exact replies pass false.
std::vector<std::byte> Datagram(const std::vector<Message>& messages, bool done = true) {
    std::vector<std::byte> bytes;
    const auto append = [&bytes](uint16_t type, const void* payload, std::size_t size,
                                 const std::vector<std::byte>& extra) {
        nlmsghdr header{};
        // The length includes AddInfo's padding; the DONE message comes to 16 + 4 = 20 bytes.
        header.nlmsg_len = static_cast<uint32_t>(NLMSG_HDRLEN + size + extra.size());
        header.nlmsg_type = type;
        header.nlmsg_seq = kOurs.sequence;
        const auto* h = reinterpret_cast<const std::byte*>(&header);
        bytes.insert(bytes.end(), h, h + sizeof header);
        const auto* p = static_cast<const std::byte*>(payload);
        bytes.insert(bytes.end(), p, p + size);
        bytes.insert(bytes.end(), extra.begin(), extra.end());
        bytes.resize(NLMSG_ALIGN(bytes.size()));
    };
    for (const Message& m : messages) {
        append(SOCK_DIAG_BY_FAMILY, &m.msg, NLMSG_ALIGN(sizeof m.msg), m.attributes);
    }
    const int zero = 0;
    if (done) append(NLMSG_DONE, &zero, sizeof zero, {});
    return bytes;
}

// The layout the parser's addresses are compared to: IPv4 fills the first four bytes and the rest
// stay zero.
std::array<uint8_t, 16> Bytes(int family, const char* text) {
    std::array<uint8_t, 16> out{};
    EXPECT_EQ(::inet_pton(family, text, out.data()), 1);
    return out;
}

TEST(SocketDetailParse, FamiliesAddressesPortsAndOwnerIds) {
    const auto bytes = Datagram({
        Socket(AF_INET6, 10, "::", 22, "::", 0),                              // listener
        Socket(AF_INET6, 1, "2001:db8::1", 443, "2001:db8::2", 50000),        // established
        Socket(AF_INET6, 1, "::ffff:10.0.0.2", 8080, "::ffff:10.0.0.9", 51),  // mapped
        Socket(AF_INET, 1, "127.0.0.1", 40000, "127.0.0.2", 80),
    });
    std::vector<SocketDetail> out;
    // true selects TCP handling so states are mapped; the UDP test passes false.
    const SockDiagBatch batch = ParseDetailDiag(bytes, kOurs, true, out);
    EXPECT_EQ(batch.status, SockDiagBatch::Status::Done);
    ASSERT_EQ(out.size(), 4u);

    EXPECT_EQ(out[0].family, 6);
    EXPECT_EQ(out[0].state, 2u);  // LISTEN is table state 2
    EXPECT_EQ(out[0].localAddr, Bytes(AF_INET6, "::"));
    EXPECT_EQ(out[0].localPort, 22);

    EXPECT_EQ(out[1].family, 6);
    // Kernel state 1 maps to table state 5.
    EXPECT_EQ(out[1].state, 5u);
    EXPECT_EQ(out[1].localAddr, Bytes(AF_INET6, "2001:db8::1"));
    EXPECT_EQ(out[1].remoteAddr, Bytes(AF_INET6, "2001:db8::2"));
    EXPECT_EQ(out[1].remotePort, 50000);
    EXPECT_EQ(out[1].uid, 1000u);
    EXPECT_EQ(out[1].inode, 4242u);
    // No INET_DIAG_INFO attribute was added.
    EXPECT_FALSE(out[1].hasCounters);

    // A mapped socket is the IPv4 socket the faithful table lists.
    EXPECT_EQ(out[2].family, 4);
    // The ::ffff: prefix is dropped and the IPv4 bytes sit at the start, as Bytes lays them out.
    EXPECT_EQ(out[2].localAddr, Bytes(AF_INET, "10.0.0.2"));
    EXPECT_EQ(out[2].remoteAddr, Bytes(AF_INET, "10.0.0.9"));

    EXPECT_EQ(out[3].family, 4);
    EXPECT_EQ(out[3].localAddr, Bytes(AF_INET, "127.0.0.1"));
    EXPECT_EQ(out[3].localPort, 40000);
}

TEST(SocketDetailParse, CountersFromTheInfoAttribute) {
    tcp_info info{};
    // bytes_acked becomes bytesSent, bytes_received bytesReceived, rtt rttMicros.
    info.tcpi_bytes_acked = 1'048'576;
    info.tcpi_bytes_received = 77;
    info.tcpi_rtt = 1500;
    // The attribute length that just reaches the end of tcpi_bytes_received, the furthest of the
    // three fields read.
    constexpr std::size_t kNeeded =
        offsetof(tcp_info, tcpi_bytes_received) + sizeof(info.tcpi_bytes_received);

    struct Case {
        const char* name;
        std::size_t length;
        bool counters;
    };
    for (const Case& c : {Case{"whole", sizeof info, true}, Case{"just enough", kNeeded, true},
                          Case{"older kernel, shorter", kNeeded - 8, false}}) {
        Message m = Socket(AF_INET, 1, "127.0.0.1", 1, "127.0.0.1", 2);
        AddInfo(m, info, c.length);
        std::vector<SocketDetail> out;
        ParseDetailDiag(Datagram({m}), kOurs, true, out);
        ASSERT_EQ(out.size(), 1u) << c.name;
        EXPECT_EQ(out[0].hasCounters, c.counters) << c.name;
        if (!c.counters) continue;
        EXPECT_EQ(out[0].bytesSent, 1'048'576u) << c.name;
        EXPECT_EQ(out[0].bytesReceived, 77u) << c.name;
        EXPECT_EQ(out[0].rttMicros, 1500u) << c.name;
    }
}

// An error answer to request `sequence`, as the kernel sends it for an exact request.
std::vector<std::byte> ErrorAnswer(int error, uint32_t sequence = kOurs.sequence) {
    // Header and nlmsgerr back to back; the embedded copy of the request header stays zeroed.
    struct {
        nlmsghdr header;
        nlmsgerr body;
    } answer{};
    answer.header.nlmsg_len = sizeof answer;
    answer.header.nlmsg_type = NLMSG_ERROR;
    answer.header.nlmsg_seq = sequence;
    // Netlink carries a negative errno; the batch reports it positive, as the refused case expects
    // EPERM.
    answer.body.error = -error;
    const auto* a = reinterpret_cast<const std::byte*>(&answer);
    return {a, a + sizeof answer};
}

// Exact requests are answered one message each: a gone socket's ENOENT leaves the others to
// read, another error ends the batch, and each answer counts.
TEST(SocketDetailParse, ExactAnswersAreCountedAndGoneSocketsPassedOver) {
    tcp_info info{};
    info.tcpi_bytes_acked = 5000;
    Message counted = Socket(AF_INET, 1, "127.0.0.1", 40000, "127.0.0.1", 80);
    AddInfo(counted, info, sizeof info);
    const Message listener = Socket(AF_INET6, 10, "::1", 22, "::", 0);

    struct Case {
        const char* name;
        std::vector<std::vector<std::byte>> parts;
        SockDiagBatch::Status status;
        int error;
        std::size_t answers;
        std::size_t sockets;
    };
    using enum SockDiagBatch::Status;
    // Without NLMSG_DONE an exact batch stays More; an error under another sequence is neither
    // counted nor fatal, and after our EPERM the following message is not read.
    const std::vector<Case> cases = {
        {"all there", {Datagram({counted, listener}, false)}, More, 0, 2, 2},
        {"one gone between",
         {Datagram({counted}, false), ErrorAnswer(ENOENT), Datagram({listener}, false)}, More, 0,
         3, 2},
        {"another request's error is not ours",
         {ErrorAnswer(EPERM, kOurs.sequence + 1), Datagram({counted}, false)}, More, 0, 1, 1},
        {"refused", {ErrorAnswer(EPERM), Datagram({counted}, false)}, Error, EPERM, 1, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::byte> bytes;
        // Several replies in one buffer, as one receive can return them.
        for (const auto& part : c.parts) bytes.insert(bytes.end(), part.begin(), part.end());
        std::vector<SocketDetail> out;
        std::size_t answers = 0;
        const SockDiagBatch batch = ParseExactDetails(bytes, kOurs, out, answers);
        EXPECT_EQ(batch.status, c.status) << c.name;
        EXPECT_EQ(batch.error, c.error) << c.name;
        EXPECT_EQ(answers, c.answers) << c.name;
        ASSERT_EQ(out.size(), c.sockets) << c.name;
        // Where sockets are expected, the counted one comes first, so out[0] has its counters.
        if (c.sockets == 0) continue;
        EXPECT_TRUE(out[0].hasCounters) << c.name;
        EXPECT_EQ(out[0].bytesSent, 5000u) << c.name;
    }
}

TEST(SocketDetailParse, BrokenAttributeLengthsReadNothingPastTheMessage) {
    Message m = Socket(AF_INET, 1, "127.0.0.1", 1, "127.0.0.1", 2);
    tcp_info info{};
    info.tcpi_bytes_acked = 5;
    AddInfo(m, info, sizeof info);
    // The memcpy overwrites rta_len: 0 and 2 are shorter than the 4-byte header, 0xffff runs past
    // the message; the socket still comes out, without counters.
    for (unsigned short length : {0, 2, 0xffff}) {
        Message broken = m;
        std::memcpy(broken.attributes.data(), &length, sizeof length);
        std::vector<SocketDetail> out;
        ParseDetailDiag(Datagram({broken}), kOurs, true, out);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_FALSE(out[0].hasCounters) << length;
    }
}

TEST(SocketDetailParse, UdpSocketsHaveNoStateAndUnknownTcpStatesArePassedOver) {
    std::vector<SocketDetail> udp;
    // The given state 7 is ignored: with the flag false the state reads 0.
    ParseDetailDiag(Datagram({Socket(AF_INET6, 7, "::1", 53, "::", 0)}), kOurs, false, udp);
    ASSERT_EQ(udp.size(), 1u);
    EXPECT_FALSE(udp[0].tcp);
    EXPECT_EQ(udp[0].state, 0u);
    EXPECT_EQ(udp[0].family, 6);

    std::vector<SocketDetail> tcp;
    // Kernel state 13 has no table number, so the whole socket is left out.
    ParseDetailDiag(Datagram({Socket(AF_INET6, 13, "::1", 1, "::", 0)}), kOurs, true, tcp);
    EXPECT_TRUE(tcp.empty()) << "a state the table has no number for";
}

TEST(SocketDetailParse, RepliesToOthersAreNotOurs) {
    const auto bytes = Datagram({Socket(AF_INET6, 1, "::1", 1, "::1", 2)});
    std::vector<SocketDetail> out;
    // A different first field, then the next sequence; out is shared, so both calls must add
    // nothing.
    ParseDetailDiag(bytes, DiagReply{4711, kOurs.sequence}, true, out);
    ParseDetailDiag(bytes, DiagReply{0, kOurs.sequence + 1}, true, out);
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace tarvex::test

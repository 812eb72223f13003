/*
 * Drives the netlink socket-diagnostics parsers with recorded kernel dumps and with datagrams
 * built by Datagram, whose header lengths, payloads and request numbers can be set at will. Each
 * parse takes the bytes, the reply they must be (sender port and request number) and a vector it
 * appends to, and returns a batch with a status, an errno-style error and an interrupted flag. The
 * tests fix framing checks, error and end-of-dump handling, which sockets are kept and how their
 * kernel states map, and that messages of other requests or senders are passed over.
 */
#include <errno.h>
#include <gtest/gtest.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "fakes/FakePlatform.h"
#include "platform/EntryCompare.h"
#include "platform/RecordedData.h"
#include "platform/linux/SockDiagParser.h"

namespace tarvex::test {
namespace {

using Status = SockDiagBatch::Status;

// The recorded dumps answer request number 1, sent by the kernel (port 0).
constexpr DiagReply kOurs{0, 1};

// Builds datagrams the way the kernel frames them; lengths can be falsified.
class Datagram {
  public:
    // The request number of the messages that follow.
    Datagram& Sequence(uint32_t sequence) {
        sequence_ = sequence;
        return *this;
    }
    // The declared length is the true one, NLMSG_HDRLEN plus the payload size.
    Datagram& Message(uint16_t type, std::span<const std::byte> payload, uint16_t flags = 0) {
        return Raw(type, flags, payload, static_cast<uint32_t>(NLMSG_HDRLEN + payload.size()));
    }
    // Takes any declared length, so tests can make it longer or shorter than the bytes actually
    // appended.
    Datagram& Raw(uint16_t type, uint16_t flags, std::span<const std::byte> payload,
                  uint32_t length) {
        // Sender port 0 in the header, with the current request number.
        nlmsghdr header{length, type, flags, sequence_, 0};
        Append(std::as_bytes(std::span(&header, 1)));
        Append(payload);
        // Pads with zero bytes to the next 4-byte boundary as NLMSG_ALIGN gives it; a 2-byte
        // payload makes 16 + 2 = 18 bytes, padded to 20. The padding follows the bytes appended,
        // not the declared length.
        bytes_.resize(NLMSG_ALIGN(bytes_.size()));
        return *this;
    }
    Datagram& Socket(uint8_t family, uint8_t state, const char* local, uint16_t localPort,
                     const char* remote, uint16_t remotePort, uint16_t flags = 0,
                     uint16_t type = SOCK_DIAG_BY_FAMILY) {
        inet_diag_msg msg{};
        msg.idiag_family = family;
        msg.idiag_state = state;
        msg.id.idiag_sport = Port(localPort);
        msg.id.idiag_dport = Port(remotePort);
        if (family == AF_INET6) {  // ::ffff:a.b.c.d, or :: for an unspecified remote
            msg.id.idiag_src[2] = Mapped();
            // A zero remote address stays all-zero instead of gaining the ffff mark.
            msg.id.idiag_dst[2] = Addr(remote) ? Mapped() : 0;
            msg.id.idiag_src[3] = Addr(local);
            msg.id.idiag_dst[3] = Addr(remote);
        } else {
            msg.id.idiag_src[0] = Addr(local);
            msg.id.idiag_dst[0] = Addr(remote);
        }
        return Message(type, std::as_bytes(std::span(&msg, 1)), flags);
    }
    // The payload is the int code; the parser reads a negative one as a failure.
    Datagram& Done(int code = 0) { return Message(NLMSG_DONE, std::as_bytes(std::span(&code, 1))); }
    // Only the error field is set; the request header echoed inside nlmsgerr stays zero.
    Datagram& Error(int code) {
        nlmsgerr error{};
        error.error = code;
        return Message(NLMSG_ERROR, std::as_bytes(std::span(&error, 1)));
    }
    // Appends zero bytes without any header, to leave a truncated header at the end.
    Datagram& Bytes(std::size_t count) {
        bytes_.resize(bytes_.size() + count);
        return *this;
    }
    // The span points into the builder's buffer and is invalidated by any later append.
    std::span<const std::byte> View() const { return bytes_; }

  private:
    // Network-order word that, placed as the third 32-bit word of an IPv6 address, makes
    // ::ffff:a.b.c.d.
    static uint32_t Mapped() { return htonl(0x0000ffff); }
    void Append(std::span<const std::byte> more) {
        bytes_.insert(bytes_.end(), more.begin(), more.end());
    }
    std::vector<std::byte> bytes_;
    // Defaults to the request number kOurs expects, so messages count unless Sequence changes it.
    uint32_t sequence_ = kOurs.sequence;
};

std::vector<std::byte> Zeros(std::size_t n) { return std::vector<std::byte>(n); }

// Parsing appends, so the tcp6 results follow the tcp4 ones in the same vector; only IPv4 and
// mapped sockets appear.
TEST(SockDiagParser, RecordedDumpsGiveIpv4AndMappedSockets) {
    std::vector<TcpEntry> tcp;
    EXPECT_EQ(ParseTcpDiag(AsBytes(RecordedText("sockdiag/tcp4.bin")), kOurs, tcp).status,
              Status::Done);
    EXPECT_EQ(ParseTcpDiag(AsBytes(RecordedText("sockdiag/tcp6.bin")), kOurs, tcp).status,
              Status::Done);
    const std::vector<TcpEntry> expectedTcp = {
        Tcp(2, "127.0.0.1", 45871, "0.0.0.0", 0),
        Tcp(2, "0.0.0.0", 2024, "0.0.0.0", 0),
        Tcp(5, "127.0.0.2", 45872, "127.0.0.1", 45871),
        Tcp(5, "127.0.0.1", 45871, "127.0.0.2", 45872),
        Tcp(2, "127.0.0.1", 45875, "0.0.0.0", 0),  // the ::1 listener is left out
        Tcp(5, "127.0.0.1", 52760, "127.0.0.1", 45875),
        Tcp(5, "127.0.0.1", 45875, "127.0.0.1", 52760),
    };
    EXPECT_EQ(tcp, expectedTcp);

    std::vector<UdpEntry> udp;
    EXPECT_EQ(ParseUdpDiag(AsBytes(RecordedText("sockdiag/udp4.bin")), kOurs, udp).status,
              Status::Done);
    EXPECT_EQ(ParseUdpDiag(AsBytes(RecordedText("sockdiag/udp6.bin")), kOurs, udp).status,
              Status::Done);
    const std::vector<UdpEntry> expectedUdp = {Udp("127.0.0.1", 45873), Udp("127.0.0.3", 45874),
                                               Udp("127.0.0.1", 45877)};
    EXPECT_EQ(udp, expectedUdp);
}

// Every cut from 0 bytes up to one short of the whole dump loses the end message, so none may
// reach Done, and what it yields must be a leading part of the full result; cut 0 is the empty
// buffer, which gives More.
TEST(SockDiagParser, EveryCutOfARecordedDumpIsRefusedOrPartial) {
    const std::string dump = RecordedText("sockdiag/tcp4.bin");
    std::vector<TcpEntry> full;
    ParseTcpDiag(AsBytes(dump), kOurs, full);
    for (std::size_t cut = 0; cut < dump.size(); ++cut) {
        std::vector<TcpEntry> part;
        const auto batch = ParseTcpDiag(AsBytes(dump).first(cut), kOurs, part);
        EXPECT_NE(batch.status, Status::Done) << cut;
        EXPECT_LE(part.size(), full.size()) << cut;
        EXPECT_TRUE(std::equal(part.begin(), part.end(), full.begin())) << cut;
    }
}

// Each case gives a datagram, the batch it must produce and how many entries it adds. Broken
// framing gives EBADMSG and keeps entries parsed before the fault. The code of an error or end
// message is negated; a positive one or INT_MIN, which cannot be negated, is malformed. An
// acknowledgement with error 0 lets parsing go on, and nothing after an end message is read.
TEST(SockDiagParser, FramingAndErrors) {
    const auto diagPayload = Zeros(sizeof(inet_diag_msg));
    const auto shortPayload = Zeros(sizeof(inet_diag_msg) - 1);
    const auto twoBytes = Zeros(2);
    const struct {
        const char* name;
        Datagram datagram;
        Status status;
        int error;
        bool interrupted;
        std::size_t entries;
    } cases[] = {
        {"empty buffer", Datagram(), Status::More, 0, false, 0},
        {"one socket, more to come", Datagram().Socket(AF_INET, 10, "127.0.0.1", 80, "0.0.0.0", 0),
         Status::More, 0, false, 1},
        {"sockets then done",
         Datagram().Socket(AF_INET, 1, "127.0.0.1", 80, "127.0.0.2", 5000).Done(), Status::Done, 0,
         false, 1},
        {"short header", Datagram().Bytes(NLMSG_HDRLEN - 1), Status::Error, EBADMSG, false, 0},
        {"header after a socket is short",
         Datagram().Socket(AF_INET, 10, "127.0.0.1", 80, "0.0.0.0", 0).Bytes(8), Status::Error,
         EBADMSG, false, 1},
        {"length past the buffer",
         Datagram().Raw(SOCK_DIAG_BY_FAMILY, 0, diagPayload,
                        NLMSG_HDRLEN + sizeof(inet_diag_msg) + 4),
         Status::Error, EBADMSG, false, 0},
        {"length smaller than a header", Datagram().Raw(SOCK_DIAG_BY_FAMILY, 0, diagPayload, 8),
         Status::Error, EBADMSG, false, 0},
        {"length zero", Datagram().Raw(NLMSG_DONE, 0, twoBytes, 0), Status::Error, EBADMSG, false,
         0},
        {"socket payload too short", Datagram().Message(SOCK_DIAG_BY_FAMILY, shortPayload),
         Status::Error, EBADMSG, false, 0},
        {"socket of the both-families request",
         Datagram().Socket(AF_INET, 10, "127.0.0.1", 80, "0.0.0.0", 0, 0, TCPDIAG_GETSOCK).Done(),
         Status::Done, 0, false, 1},
        {"its payload too short", Datagram().Message(TCPDIAG_GETSOCK, shortPayload), Status::Error,
         EBADMSG, false, 0},
        {"kernel error", Datagram().Error(-EPERM), Status::Error, EPERM, false, 0},
        {"error code out of range", Datagram().Error(INT_MIN), Status::Error, EBADMSG, false, 0},
        {"positive error code", Datagram().Error(5), Status::Error, EBADMSG, false, 0},
        {"done carrying a code out of range", Datagram().Done(INT_MIN), Status::Error, EBADMSG,
         false, 0},
        {"error payload too short", Datagram().Message(NLMSG_ERROR, twoBytes), Status::Error,
         EBADMSG, false, 0},
        {"acknowledgement is no error", Datagram().Error(0).Done(), Status::Done, 0, false, 0},
        {"done carrying a failure", Datagram().Done(-ENOBUFS), Status::Error, ENOBUFS, false, 0},
        {"done without payload", Datagram().Message(NLMSG_DONE, {}), Status::Done, 0, false, 0},
        {"interrupted dump",
         Datagram().Socket(AF_INET, 1, "127.0.0.1", 80, "127.0.0.2", 5000, NLM_F_DUMP_INTR).Done(),
         Status::Done, 0, true, 1},
        {"other message types are passed over", Datagram().Message(NLMSG_NOOP, twoBytes).Done(),
         Status::Done, 0, false, 0},
        {"other families are passed over",
         Datagram().Socket(AF_UNIX, 1, "127.0.0.1", 80, "127.0.0.2", 5000).Done(), Status::Done, 0,
         false, 0},
        {"state outside the table is passed over",
         Datagram().Socket(AF_INET, 13, "127.0.0.1", 80, "0.0.0.0", 0).Done(), Status::Done, 0,
         false, 0},
        {"mapped IPv6 socket",
         Datagram().Socket(AF_INET6, 10, "127.0.0.1", 80, "0.0.0.0", 0).Done(), Status::Done, 0,
         false, 1},
        {"nothing read after done",
         Datagram().Done().Socket(AF_INET, 10, "127.0.0.1", 80, "0.0.0.0", 0), Status::Done, 0,
         false, 0},
    };
    // Entries start empty for each case, so the count is what that datagram alone adds.
    for (const auto& c : cases) {
        std::vector<TcpEntry> entries;
        const auto batch = ParseTcpDiag(c.datagram.View(), kOurs, entries);
        EXPECT_EQ(batch.status, c.status) << c.name;
        EXPECT_EQ(batch.error, c.error) << c.name;
        EXPECT_EQ(batch.interrupted, c.interrupted) << c.name;
        EXPECT_EQ(entries.size(), c.entries) << c.name;
    }
}

// Kernel state 1 becomes entry state 5, 11 becomes 9 and 6 becomes 11; the IPv4-mapped IPv6 socket
// is reported by its IPv4 address.
TEST(SockDiagParser, SocketFieldsAndStates) {
    const auto datagram = Datagram()
                              .Socket(AF_INET, 1, "10.0.0.1", 443, "10.0.0.2", 51000)
                              .Socket(AF_INET, 11, "10.0.0.1", 443, "10.0.0.3", 51001)
                              .Socket(AF_INET6, 6, "127.0.0.1", 8080, "127.0.0.1", 40000)
                              .Done();
    std::vector<TcpEntry> entries;
    ParseTcpDiag(datagram.View(), kOurs, entries);
    const std::vector<TcpEntry> expected = {
        Tcp(5, "10.0.0.1", 443, "10.0.0.2", 51000),
        Tcp(9, "10.0.0.1", 443, "10.0.0.3", 51001),
        Tcp(11, "127.0.0.1", 8080, "127.0.0.1", 40000),
    };
    EXPECT_EQ(entries, expected);
}

// ::1 has no ffff mark in its third word, so it is not a mapped IPv4 address and yields no entry,
// yet the dump still ends normally.
TEST(SockDiagParser, Ipv6OnlySocketsAreLeftOut) {
    inet_diag_msg msg{};
    msg.idiag_family = AF_INET6;
    msg.idiag_state = 10;
    msg.id.idiag_src[3] = htonl(1);  // ::1
    std::vector<UdpEntry> entries;
    const auto batch = ParseUdpDiag(
        Datagram().Message(SOCK_DIAG_BY_FAMILY, std::as_bytes(std::span(&msg, 1))).Done().View(),
        kOurs, entries);
    EXPECT_EQ(batch.status, Status::Done);
    EXPECT_TRUE(entries.empty());
}

// The recorded dump answered request 1. Received while request 2 is out (a late reply to an
// abandoned dump, or a forged one), it must neither add its sockets nor end the dump.
TEST(SockDiagParser, RepliesToAnotherRequestAreIgnored) {
    // Matched against request 2, the recorded dump's sockets and its end message are all skipped,
    // so the batch keeps waiting with More and no error.
    const std::string recorded = RecordedText("sockdiag/tcp4.bin");
    std::vector<TcpEntry> entries;
    const auto batch = ParseTcpDiag(AsBytes(recorded), DiagReply{0, 2}, entries);
    EXPECT_EQ(batch.status, Status::More);
    EXPECT_EQ(batch.error, 0);
    EXPECT_TRUE(entries.empty());

    // Foreign messages first, ours after them in the same datagram: only ours count.
    const auto mixed = Datagram()
                           .Sequence(7)
                           .Socket(AF_INET, 1, "203.0.113.7", 6666, "203.0.113.8", 6667)
                           .Error(-EPERM)
                           .Done()
                           .Sequence(kOurs.sequence)
                           .Socket(AF_INET, 10, "127.0.0.1", 80, "0.0.0.0", 0)
                           .Done();
    // The foreign request's socket, EPERM error and end are ignored; only the later socket with
    // our number counts, and our end finishes the batch. Kernel state 10 maps to entry state 2.
    const auto ours = ParseTcpDiag(mixed.View(), kOurs, entries);
    EXPECT_EQ(ours.status, Status::Done);
    EXPECT_EQ(entries, std::vector<TcpEntry>{Tcp(2, "127.0.0.1", 80, "0.0.0.0", 0)});
}

// Only the kernel answers a dump: a datagram sent to our port by another process (port 4242)
// is passed over whole, even when it carries our request number and an end of dump.
TEST(SockDiagParser, DatagramsFromAnotherSenderAreIgnored) {
    // The datagram is well formed and carries our request number; only the sender in DiagReply
    // differs, and that alone makes the parser drop every message.
    const auto forged =
        Datagram().Socket(AF_INET, 1, "203.0.113.7", 6666, "203.0.113.8", 6667).Done();
    std::vector<TcpEntry> entries;
    const auto batch = ParseTcpDiag(forged.View(), DiagReply{4242, kOurs.sequence}, entries);
    EXPECT_EQ(batch.status, Status::More);
    EXPECT_TRUE(entries.empty());

    std::vector<UdpEntry> udp;
    const std::string recorded = RecordedText("sockdiag/udp4.bin");
    // A recorded UDP dump fares the same under a foreign sender.
    EXPECT_EQ(ParseUdpDiag(AsBytes(recorded), DiagReply{4242, kOurs.sequence}, udp).status,
              Status::More);
    EXPECT_TRUE(udp.empty());
}

// An exact request's answer: the one socket the kernel found, as it names it, or its refusal.
TEST(SockDiagParser, AnExactAnswerGivesTheSocketAsTheKernelNamesIt) {
    // ParseDiagSocket fills found from the first of our sockets and ignores later ones; without an
    // end message the status stays More.
    std::optional<DiagSocket> found;
    const auto mapped = Datagram()
                            .Sequence(kOurs.sequence + 1)  // another request's
                            .Socket(AF_INET, 1, "203.0.113.7", 6666, "203.0.113.8", 6667)
                            .Sequence(kOurs.sequence)
                            .Socket(AF_INET6, 1, "127.0.0.1", 40000, "10.0.0.9", 443)
                            .Socket(AF_INET, 1, "127.0.0.2", 1, "127.0.0.3", 2);
    EXPECT_EQ(ParseDiagSocket(mapped.View(), kOurs, found).status, Status::More);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->family, AF_INET6);
    EXPECT_EQ(found->localAddr,
              (std::array<uint8_t, 16>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 1}));
    EXPECT_EQ(found->remoteAddr,
              (std::array<uint8_t, 16>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 10, 0, 0, 9}));
    EXPECT_EQ(found->localPort, 40000);
    EXPECT_EQ(found->remotePort, 443);

    found.reset();
    const auto v4 = Datagram().Socket(AF_INET, 1, "127.0.0.2", 1, "127.0.0.3", 2);
    ParseDiagSocket(v4.View(), kOurs, found);
    ASSERT_TRUE(found.has_value());
    // An IPv4 socket fills only the first four bytes; the other twelve stay zero.
    EXPECT_EQ(found->localAddr, (std::array<uint8_t, 16>{127, 0, 0, 2}));
    EXPECT_EQ(found->remoteAddr, (std::array<uint8_t, 16>{127, 0, 0, 3}));

    // From anyone but the kernel: nothing.
    found.reset();
    ParseDiagSocket(v4.View(), DiagReply{4242, kOurs.sequence}, found);
    EXPECT_FALSE(found.has_value());

    // A kernel refusal reports the negated code and leaves found empty.
    const auto refused = Datagram().Error(-ENOENT);
    const auto batch = ParseDiagSocket(refused.View(), kOurs, found);
    EXPECT_EQ(batch.status, Status::Error);
    EXPECT_EQ(batch.error, ENOENT);
    EXPECT_FALSE(found.has_value());
}

}  // namespace
}  // namespace tarvex::test

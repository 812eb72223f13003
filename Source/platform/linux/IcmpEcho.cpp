// The ping: one ICMP echo request and its reply, on a datagram ICMP socket or a raw one.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <random>

#include "platform/Probes.h"
#include "platform/linux/BoundedWait.h"
#include "platform/linux/UniqueFd.h"

namespace tarvex {

namespace {

// From <linux/icmp.h>, whose icmphdr clashes with glibc's: the raw socket's type filter.
constexpr int kIcmpFilterOption = 1;
// Random bytes carried in the request's payload and compared byte for byte in a reply, so a reply
// to another process's echo with the same sequence is not taken.
constexpr std::size_t kTokenSize = 16;
// recvmsg truncates longer messages; a match needs only the IP header and the 24 ICMP bytes of the
// echo.
constexpr std::size_t kReceiveBuffer = 2048;

using Token = std::array<unsigned char, kTokenSize>;

// An opened socket and its kind, or kind None and the errno of the failed open.
struct IcmpSocket {
    UniqueFd fd;
    IcmpSocketKind kind = IcmpSocketKind::None;
    int error = 0;
};

// The unprivileged kind first: it needs no capability and the kernel keeps other
// processes' replies away from it.
IcmpSocket OpenIcmpSocket() {
    constexpr int kFlags = SOCK_NONBLOCK | SOCK_CLOEXEC;
    UniqueFd datagram(::socket(AF_INET, SOCK_DGRAM | kFlags, IPPROTO_ICMP));
    if (datagram) return {std::move(datagram), IcmpSocketKind::Datagram, 0};
    UniqueFd raw(::socket(AF_INET, SOCK_RAW | kFlags, IPPROTO_ICMP));
    if (raw) return {std::move(raw), IcmpSocketKind::Raw, 0};
    // The errno left here is the raw socket's, the last attempt.
    return {UniqueFd(), IcmpSocketKind::None, errno};
}

// Internet checksum: big-endian 16-bit words are summed, carries are folded back and the sum is
// complemented; 0xFFFF + 0x0001 = 0x10000 folds to 0x0001 and gives 0xFFFE, stored in network
// order.
uint16_t Checksum(const unsigned char* data, std::size_t size) {
    uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        sum += static_cast<uint32_t>(data[i] << 8 | data[i + 1]);
    // An odd last byte counts as the high half of a word padded with zero.
    if (size % 2 != 0) sum += static_cast<uint32_t>(data[size - 1] << 8);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return htons(static_cast<uint16_t>(~sum));
}

struct Echo {
    uint16_t id = 0;  // a datagram socket puts its own in place of this one
    uint16_t sequence = 0;
    Token token{};
};

Echo NewEcho() {
    std::random_device random;
    Echo echo;
    // Each draw of random_device is cut to its low 16 bits.
    echo.id = static_cast<uint16_t>(random());
    echo.sequence = static_cast<uint16_t>(random());
    for (unsigned char& byte : echo.token) byte = static_cast<unsigned char>(random());
    return echo;
}

std::array<unsigned char, sizeof(icmphdr) + kTokenSize> EchoRequest(const Echo& echo) {
    std::array<unsigned char, sizeof(icmphdr) + kTokenSize> packet{};
    icmphdr header{};
    header.type = ICMP_ECHO;
    header.un.echo.id = htons(echo.id);
    header.un.echo.sequence = htons(echo.sequence);
    std::memcpy(packet.data(), &header, sizeof header);
    std::memcpy(packet.data() + sizeof header, echo.token.data(), kTokenSize);
    // The sum is taken while the checksum field is still zero, then the header is copied in again
    // with it.
    header.checksum = Checksum(packet.data(), packet.size());
    std::memcpy(packet.data(), &header, sizeof header);
    return packet;
}

// Whether `icmp` (size bytes) is the reply to `echo`; a datagram socket's id is the kernel's.
bool IsReplyTo(const unsigned char* icmp, std::size_t size, const Echo& echo, bool checkId) {
    // Rejects a message too short to hold the header and token, so a truncated one is never read
    // past its end.
    if (size < sizeof(icmphdr) + kTokenSize) return false;
    icmphdr header{};
    std::memcpy(&header, icmp, sizeof header);
    if (header.type != ICMP_ECHOREPLY || header.code != 0) return false;
    if (ntohs(header.un.echo.sequence) != echo.sequence) return false;
    // A datagram socket rewrites the identifier, so only the raw one compares it.
    if (checkId && ntohs(header.un.echo.id) != echo.id) return false;
    return std::memcmp(icmp + sizeof header, echo.token.data(), kTokenSize) == 0;
}

// The reply's time to live, or -1 when `data` is not the reply from `address`.
int MatchRaw(const unsigned char* data, std::size_t size, uint32_t address, const Echo& echo) {
    if (size < sizeof(iphdr)) return -1;
    iphdr ip{};
    std::memcpy(&ip, data, sizeof ip);
    // ihl counts 32-bit words: 5 gives the plain 20-byte header, and more means IP options before
    // the ICMP message.
    const std::size_t headerSize = static_cast<std::size_t>(ip.ihl) * 4;
    // Both addresses are in network byte order, so they compare as they stand.
    if (headerSize < sizeof(iphdr) || headerSize > size || ip.saddr != address) return -1;
    if (!IsReplyTo(data + headerSize, size - headerSize, echo, true)) return -1;
    return ip.ttl;
}

int MatchDatagram(msghdr& message, const unsigned char* data, std::size_t size, uint32_t address,
                  const Echo& echo) {
    const auto* from = static_cast<const sockaddr_in*>(message.msg_name);
    // recvmsg sets msg_namelen to the sender's length; anything shorter than an IPv4 address is
    // not the target.
    if (message.msg_namelen < sizeof(sockaddr_in) || from->sin_addr.s_addr != address) return -1;
    if (!IsReplyTo(data, size, echo, false)) return -1;
    // The reply's time to live comes with it (IP_RECVTTL).
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL) {
            int ttl = 0;
            std::memcpy(&ttl, CMSG_DATA(c), sizeof ttl);
            return ttl;
        }
    }
    // A reply without its TTL item counts as no match.
    return -1;
}

bool Configure(const IcmpSocket& socket, uint32_t maxHops) {
    // maxHops is the request's time to live, so a target more hops away never gets it.
    const int ttl = static_cast<int>(maxHops);
    if (::setsockopt(socket.fd.Get(), IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) != 0) return false;
    if (socket.kind == IcmpSocketKind::Datagram) {
        const int on = 1;
        return ::setsockopt(socket.fd.Get(), IPPROTO_IP, IP_RECVTTL, &on, sizeof on) == 0;
    }
    // A raw socket sees every ICMP message of the host: let only echo replies through.
    const uint32_t blocked = ~(1u << ICMP_ECHOREPLY);
    // ICMP_FILTER blocks each type whose bit is set: every bit but ECHOREPLY's.
    return ::setsockopt(socket.fd.Get(), SOL_RAW, kIcmpFilterOption, &blocked, sizeof blocked) == 0;
}

}  // namespace

// Opens and configures a socket, sends one echo, then waits and drains replies until one matches,
// the stop is raised, the deadline passes or a receive fails. A timeout returns with ok false and
// error 0.
PingMeasurement GetRttAndHopCount(uint32_t address, uint32_t maxHops,
                                  std::chrono::milliseconds bound, const StopSignal& stop) {
    PingMeasurement result;
    IcmpSocket socket = OpenIcmpSocket();
    result.socket = socket.kind;
    if (!socket.fd) {
        result.error = socket.error;
        return result;
    }
    if (!Configure(socket, maxHops)) {
        result.error = errno;
        return result;
    }

    const Echo echo = NewEcho();
    const auto request = EchoRequest(echo);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    // The deadline and the RTT clock both start before the send.
    const Deadline deadline = DeadlineAfter(bound);
    const auto sent = std::chrono::steady_clock::now();
    if (::sendto(socket.fd.Get(), request.data(), request.size(), 0,
                 reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0) {
        result.error = errno;
        return result;
    }

    for (;;) {
        const WaitResult wait = WaitForSocket(socket.fd.Get(), POLLIN, deadline, stop);
        if (wait.outcome == WaitOutcome::Stopped) {
            result.error = ECANCELED;
            return result;
        }
        // TimedOut and Failed both end here without an error code.
        if (wait.outcome != WaitOutcome::Ready) return result;
        // Read all that is there: other echo replies may stand before ours.
        for (;;) {
            std::array<unsigned char, kReceiveBuffer> buffer;
            sockaddr_in from{};
            // Room for four int-sized control items; the TTL item needs one.
            alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int)) * 4> control;
            iovec part{buffer.data(), buffer.size()};
            msghdr message{};
            message.msg_name = &from;
            message.msg_namelen = sizeof from;
            message.msg_iov = &part;
            message.msg_iovlen = 1;
            message.msg_control = control.data();
            message.msg_controllen = control.size();
            const ssize_t got = ::recvmsg(socket.fd.Get(), &message, 0);
            if (got < 0) {
                if (errno == EINTR) continue;
                // The nonblocking socket is empty, so control goes back to waiting until the
                // deadline.
                if (errno == EAGAIN || errno == EWOULDBLOCK) break;
                // An ICMP error for our request (unreachable, for one).
                result.error = errno;
                return result;
            }
            const auto size = static_cast<std::size_t>(got);
            // A raw socket's read starts with the IP header, a datagram socket's with the ICMP
            // header.
            const int ttl = socket.kind == IcmpSocketKind::Raw
                                ? MatchRaw(buffer.data(), size, address, echo)
                                : MatchDatagram(message, buffer.data(), size, address, echo);
            // Someone else's reply, or a malformed one: read on.
            if (ttl < 0) continue;
            const auto took = std::chrono::steady_clock::now() - sent;
            result.ok = true;
            // Truncated to whole milliseconds: 1.9 ms gives 1.
            result.rttMs = static_cast<uint32_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(took).count());
            result.replyTtl = static_cast<uint32_t>(ttl);
            return result;
        }
    }
}

}  // namespace tarvex

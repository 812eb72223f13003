// The extended view's read against the running kernel, in a network namespace of the test's
// own: IPv6 sockets on ::1, TCP counters, and the processes that hold sockets.
#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/ConnectionMonitor.h"
#include "core/Export.h"
#include "core/ExtendedRows.h"
#include "core/HostCache.h"
#include "core/Settings.h"
#include "fakes/FakeView.h"
#include "fakes/TestNetworkNamespace.h"
#include "platform/LoopbackSockets.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/SockDiagReader.h"
#include "platform/linux/SocketOwners.h"
#include "platform/linux/UniqueFd.h"

namespace tarvex::test {
namespace {

using namespace std::chrono_literals;

// LocalPort gives network order. Socket details store host order, and the rows show host order, so
// lookups use this value.
uint16_t HostPort(const UniqueFd& fd) { return ntohs(static_cast<uint16_t>(LocalPort(fd))); }

// Gives 0 when fstat fails. Socket details carry this inode, which is how a socket is tied to a
// descriptor.
uint64_t InodeOf(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? info.st_ino : 0;
}

// A text that does not parse leaves the array all zero.
std::array<uint8_t, 16> V6(const char* text) {
    std::array<uint8_t, 16> out{};
    ::inet_pton(AF_INET6, text, out.data());
    return out;
}

// Returns the first detail of the given protocol on the local port. A remote port of 0 matches any
// remote port, and an unset state matches any state. Calls here use state 2 to pick the listening
// socket and 5 for an established one.
const SocketDetail* Find(const SocketSnapshot& s, bool tcp, uint16_t localPort,
                         uint16_t remotePort = 0, std::optional<uint32_t> state = {}) {
    for (const SocketDetail& d : s.details) {
        if (d.tcp == tcp && d.localPort == localPort &&
            (remotePort == 0 || d.remotePort == remotePort) && (!state || d.state == *state)) {
            return &d;
        }
    }
    return nullptr;
}

// Reads until `done` holds or a generous bound passes (a loaded machine is slow to schedule
// the children); the last snapshot.
SocketSnapshot ReadUntil(LinuxPlatform& platform,
                         const std::function<bool(const SocketSnapshot&)>& done,
                         SnapshotOptions options = {}) {
    // Up to 200 reads 50 ms apart, about ten seconds. The last snapshot is returned even when done
    // never held, so callers still assert on what was seen.
    SocketSnapshot s;
    for (int i = 0; i < 200; ++i) {
        s = platform.ReadSocketSnapshot(options);
        if (done(s)) break;
        std::this_thread::sleep_for(50ms);
    }
    return s;
}

constexpr std::size_t kMegabyte = 1 << 20;

// Writes a megabyte from `client` while a thread reads it at `server`; false if a write failed.
bool SendMegabyte(const UniqueFd& client, const UniqueFd& server) {
    // The reader runs alongside the writer, so a full receive buffer cannot stall the writes. It
    // stops once a megabyte has arrived, or on end-of-file or an error.
    std::thread reader([&server] {
        std::vector<char> buffer(65536);
        std::size_t got = 0;
        while (got < kMegabyte) {
            const ssize_t n = ::read(server.Get(), buffer.data(), buffer.size());
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
    });
    const std::vector<char> data(kMegabyte, 'x');
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::write(client.Get(), data.data() + sent, data.size() - sent);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    // After a failed write, the reader would keep waiting for bytes that never come. Half-closing
    // the client gives it end-of-file, so the join below returns.
    if (sent < data.size()) ::shutdown(client.Get(), SHUT_WR);  // lets the reader end
    reader.join();
    return sent == data.size();
}

class ExtendedSockets : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!net.Entered()) GTEST_SKIP() << net.Why();
    }
    TestNetworkNamespace net;
    LinuxPlatform platform;
};

TEST_F(ExtendedSockets, Ipv6ListenerConnectionAndUdpOnLoopback) {
    const UniqueFd listener = Listener(AF_INET6, "::1");
    const UniqueFd client = ConnectTo(AF_INET6, "::1", LocalPort(listener));
    const UniqueFd server = Accept(listener);
    const UniqueFd udp = Bound(AF_INET6, SOCK_DGRAM, "::1");
    // An IPv4 listener next to the IPv6 sockets. The IPv4-only tables should then hold exactly
    // this one entry.
    const UniqueFd v4 = Listener(AF_INET, "127.0.0.1");

    const SocketSnapshot s = platform.ReadSocketSnapshot({});
    const uint16_t port = HostPort(listener);
    // State 2 with any remote port picks the listening socket. Family 6 marks IPv6.
    const SocketDetail* listening = Find(s, true, port, 0, 2);
    ASSERT_NE(listening, nullptr);
    EXPECT_EQ(listening->family, 6);
    EXPECT_EQ(listening->localAddr, V6("::1"));
    // The inode must equal the one fstat gives for the listener's descriptor.
    EXPECT_EQ(listening->inode, InodeOf(listener.Get()));

    const SocketDetail* outgoing = Find(s, true, HostPort(client), port);
    ASSERT_NE(outgoing, nullptr);
    EXPECT_EQ(outgoing->state, 5u);
    EXPECT_EQ(outgoing->remoteAddr, V6("::1"));
    // The accepted end has the two ports swapped.
    EXPECT_NE(Find(s, true, port, HostPort(client), 5), nullptr) << "the accepted end";

    const SocketDetail* datagram = Find(s, false, HostPort(udp));
    ASSERT_NE(datagram, nullptr);
    EXPECT_EQ(datagram->family, 6);

    // The faithful tables from the same read are what their own reads give: IPv4 only.
    const TcpTable tcp = platform.ReadTcpTableUnsorted();
    ASSERT_EQ(s.tcp.status, TableStatus::Ok);
    ASSERT_EQ(s.tcp.entries.size(), tcp.entries.size());
    for (std::size_t i = 0; i < tcp.entries.size(); ++i) {
        EXPECT_EQ(std::memcmp(&s.tcp.entries[i], &tcp.entries[i], sizeof(TcpEntry)), 0) << i;
    }
    EXPECT_EQ(s.udp.entries.size(), platform.ReadUdpTable().entries.size());
    // Only the IPv4 listener is there, and none of the IPv6 sockets.
    ASSERT_EQ(s.tcp.entries.size(), 1u);
    EXPECT_EQ(s.tcp.entries[0].localPort, LocalPort(v4));
}

TEST_F(ExtendedSockets, CountersShowAMegabyteSentOverLoopback) {
    const UniqueFd listener = Listener(AF_INET6, "::1");
    const UniqueFd client = ConnectTo(AF_INET6, "::1", LocalPort(listener));
    const UniqueFd server = Accept(listener);
    ASSERT_TRUE(SendMegabyte(client, server));

    // The counters may trail the writes, so the snapshot is read again until the client's
    // bytesSent reaches a megabyte.
    const SocketSnapshot s = ReadUntil(platform, [&](const SocketSnapshot& snap) {
        const SocketDetail* d = Find(snap, true, HostPort(client), HostPort(listener));
        return d && d->bytesSent >= kMegabyte;
    });
    const SocketDetail* out = Find(s, true, HostPort(client), HostPort(listener));
    // The accepted end, found by its swapped ports, must show the megabyte as received.
    const SocketDetail* in = Find(s, true, HostPort(listener), HostPort(client));
    ASSERT_TRUE(out && in);
    ASSERT_TRUE(out->hasCounters && in->hasCounters);
    EXPECT_GE(out->bytesSent, kMegabyte);
    EXPECT_GE(in->bytesReceived, kMegabyte);
    // After traffic, the round-trip time has a nonzero value.
    EXPECT_GT(out->rttMicros, 0u);

    // Not asked for, not there: the kernel is spared the extension.
    SnapshotOptions bare;
    bare.tcpCounters = false;
    const SocketSnapshot without = platform.ReadSocketSnapshot(bare);
    const SocketDetail* plain = Find(without, true, HostPort(client), HostPort(listener));
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->hasCounters);
}

SocketTuple TupleOf(SocketTuple::Family family, const char* local, uint16_t localPort,
                    const char* remote, uint16_t remotePort) {
    SocketTuple t;
    t.family = family;
    const int af = family == SocketTuple::Family::Ipv6 ? AF_INET6 : AF_INET;
    ::inet_pton(af, local, t.localAddr.data());
    ::inet_pton(af, remote, t.remoteAddr.data());
    t.localPort = localPort;
    t.remotePort = remotePort;
    return t;
}

const SocketDetail* FindIn(const std::vector<SocketDetail>& details, uint16_t localPort,
                           uint16_t remotePort) {
    for (const SocketDetail& d : details) {
        if (d.tcp && d.localPort == localPort && d.remotePort == remotePort) return &d;
    }
    return nullptr;
}

// The counters of named sockets, asked for one by one: more than one batch of requests, gone
// sockets among them, both families, a listener. The snapshot takes them for the rows on
// screen while every other socket goes without; a list as long as the table is read whole.
TEST_F(ExtendedSockets, CountersOfNamedSocketsAreAskedForOneByOne) {
    using Family = SocketTuple::Family;
    const UniqueFd listener = Listener(AF_INET, "127.0.0.1");
    const UniqueFd client = ConnectTo(AF_INET, "127.0.0.1", LocalPort(listener));
    const UniqueFd server = Accept(listener);
    ASSERT_TRUE(SendMegabyte(client, server));
    const UniqueFd listener6 = Listener(AF_INET6, "::1");
    const UniqueFd client6 = ConnectTo(AF_INET6, "::1", LocalPort(listener6));
    const UniqueFd server6 = Accept(listener6);
    const uint16_t port = HostPort(listener);
    const uint16_t port6 = HostPort(listener6);

    // Seventy tuples from local ports 1 to 70 to the listener's port. None of them has a socket,
    // except the three slots replaced below. That spreads the live sockets over more than one
    // batch of requests.
    std::vector<SocketTuple> named;
    for (uint16_t gone = 1; gone <= 70; ++gone) {
        named.push_back(TupleOf(Family::Ipv4, "127.0.0.1", gone, "127.0.0.1", port));
    }
    // Slot 3 is the live IPv4 connection, slot 40 the IPv6 one, and slot 69 the listener, named
    // with a zero remote end.
    named[3] = TupleOf(Family::Ipv4, "127.0.0.1", HostPort(client), "127.0.0.1", port);
    named[40] = TupleOf(Family::Ipv6, "::1", HostPort(client6), "::1", port6);
    named[69] = TupleOf(Family::Ipv4, "127.0.0.1", port, "0.0.0.0", 0);

    SockDiagReader reader;
    std::vector<SocketDetail> counted;
    // Up to 100 tries 20 ms apart, until the client's counted bytes reach a megabyte.
    for (int i = 0; i < 100; ++i) {  // the last acknowledgement may still be on its way
        // 0 means the read succeeded. counted then holds only the named sockets the kernel found.
        ASSERT_EQ(reader.ReadCounters(named, counted), 0);
        const SocketDetail* out = FindIn(counted, HostPort(client), port);
        if (out && out->bytesSent >= kMegabyte) break;
        std::this_thread::sleep_for(20ms);
    }
    // Only the three live sockets remain out of the seventy names.
    ASSERT_EQ(counted.size(), 3u) << "the gone sockets are left out";
    const SocketDetail* out = FindIn(counted, HostPort(client), port);
    const SocketDetail* out6 = FindIn(counted, HostPort(client6), port6);
    const SocketDetail* listening = FindIn(counted, port, 0);
    ASSERT_TRUE(out && out6 && listening);
    EXPECT_TRUE(out->hasCounters && out6->hasCounters && listening->hasCounters);
    EXPECT_GE(out->bytesSent, kMegabyte);
    EXPECT_EQ(out->inode, InodeOf(client.Get()));
    EXPECT_EQ(out6->family, 6);
    EXPECT_EQ(out6->inode, InodeOf(client6.Get()));

    SnapshotOptions onScreen;
    // Only the client's tuple is named. Every other socket in the snapshot, including the accepted
    // end, goes without counters.
    onScreen.tcpCounters = false;
    onScreen.countersOf = {named[3]};
    const SocketSnapshot s = platform.ReadSocketSnapshot(onScreen);
    const SocketDetail* shown = Find(s, true, HostPort(client), port);
    const SocketDetail* other = Find(s, true, port, HostPort(client));
    ASSERT_TRUE(shown && other);
    EXPECT_TRUE(shown->hasCounters);
    EXPECT_GE(shown->bytesSent, kMegabyte);
    EXPECT_FALSE(other->hasCounters) << "not named, not asked for";

    // The same seventy names passed to ReadTcpCounters are read as one whole dump. The result
    // therefore also holds the accepted end, which was never named.
    const std::vector<SocketDetail> whole = platform.ReadTcpCounters(named);
    const SocketDetail* mine = FindIn(whole, HostPort(client), port);
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(mine->hasCounters);
    EXPECT_NE(FindIn(whole, port, HostPort(client)), nullptr) << "one dump gives them all";
}

TEST_F(ExtendedSockets, OwnSocketsAreOursByPidAndName) {
    const UniqueFd listener = Listener(AF_INET6, "::1");
    // Finding the holder may take more than one snapshot, so the read repeats until an owner pid
    // appears.
    const SocketSnapshot s = ReadUntil(platform, [&](const SocketSnapshot& snap) {
        const SocketDetail* d = Find(snap, true, HostPort(listener));
        return d && d->ownerPid != 0;
    });
    const SocketDetail* d = Find(s, true, HostPort(listener));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->ownerPid, ::getpid());
    // PR_GET_NAME writes up to 16 bytes including the terminator. The 17th byte stays zero.
    char name[17] = {};
    ::prctl(PR_GET_NAME, name);
    ASSERT_TRUE(s.processNames.contains(::getpid()));
    EXPECT_EQ(s.processNames.at(::getpid()), name);

    SnapshotOptions noOwners;
    // With owners off, no pid is filled in and no process names are collected.
    noOwners.owners = false;
    const SocketSnapshot bare = platform.ReadSocketSnapshot(noOwners);
    const SocketDetail* plain = Find(bare, true, HostPort(listener));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->ownerPid, 0);
    EXPECT_TRUE(bare.processNames.empty());
}

// A child process that runs `body` and is killed and reaped when the test ends.
class Child {
  public:
    // Forks once. The child runs body and leaves through _exit with its return value, so it never
    // returns into the test or runs the parent's destructors. If the fork fails, pid_ stays -1 and
    // nothing runs.
    explicit Child(const std::function<int()>& body) {
        pid_ = ::fork();
        if (pid_ == 0) ::_exit(body());
    }
    // A child not yet waited for is killed and reaped, so a test that returns early through an
    // assertion leaves no process behind.
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
    }
    pid_t Pid() const { return pid_; }
    // Once reaped, pid_ becomes -1, so the destructor sends no signal to a pid that may have been
    // reused. A child ended by a signal gives -1.
    int Wait() {
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    pid_t pid_ = -1;
};

// A pipe whose ends send one small number at a time.
struct Pipe {
    // If pipe2 fails, both ends stay invalid.
    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            in.Reset(fds[0]);
            out.Reset(fds[1]);
        }
    }
    // Sends a 4-byte value and ignores the result. Receive gives 0 on a short read or end-of-file,
    // which is how a child that died before reporting shows up as port 0.
    void Send(uint32_t value) { (void)!::write(out.Get(), &value, sizeof value); }
    uint32_t Receive() {
        uint32_t value = 0;
        return ::read(in.Get(), &value, sizeof value) == sizeof value ? value : 0;
    }
    UniqueFd in, out;
};

// Holds a listener on ::1 under `name`, tells its port, and waits to be told to go.
int HoldListener(const char* name, Pipe& report, Pipe& go) {
    ::prctl(PR_SET_NAME, name);
    const UniqueFd listener = Listener(AF_INET6, "::1");
    report.Send(HostPort(listener));
    go.Receive();
    return 0;
}

TEST_F(ExtendedSockets, ASocketAChildHoldsIsItsAndGoesWithIt) {
    Pipe report, go;
    Child child([&] { return HoldListener("tarvex-holder", report, go); });
    // A port of 0 means the child ended, or failed to listen, before it reported.
    const uint16_t port = static_cast<uint16_t>(report.Receive());
    ASSERT_NE(port, 0);

    const SocketSnapshot s = ReadUntil(platform, [&](const SocketSnapshot& snap) {
        const SocketDetail* d = Find(snap, true, port);
        return d && d->ownerPid != 0;
    });
    const SocketDetail* d = Find(s, true, port);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->ownerPid, child.Pid());
    EXPECT_EQ(s.processNames.at(child.Pid()), "tarvex-holder");

    // Releasing the child closes its listener as it exits. The snapshot right after the reap must
    // no longer list the port.
    go.Send(1);
    EXPECT_EQ(child.Wait(), 0);
    const SocketSnapshot after = platform.ReadSocketSnapshot({});
    EXPECT_EQ(Find(after, true, port), nullptr) << "the socket went with its process";
}

// Sends `fd` over the unix socket `channel` as SCM_RIGHTS.
bool PassFd(int channel, int fd) {
    // One data byte is sent with the control message, because SCM_RIGHTS must travel with at least
    // one byte of data.
    char byte = 'f';
    iovec io{&byte, 1};
    // The control buffer is aligned for cmsghdr, so the CMSG macros can place the header in it.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
    return ::sendmsg(channel, &message, 0) == 1;
}

int ReceiveFd(int channel) {
    char byte = 0;
    iovec io{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // Returns -1 unless exactly one byte arrived together with an SCM_RIGHTS header.
    if (::recvmsg(channel, &message, 0) != 1) return -1;
    const cmsghdr* header = CMSG_FIRSTHDR(&message);
    if (!header || header->cmsg_type != SCM_RIGHTS) return -1;
    int fd = -1;
    std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
    return fd;
}

TEST_F(ExtendedSockets, ASocketPassedOnBelongsToItsNewHolderOnceTheGiverEnds) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    const UniqueFd giverEnd(pair[0]), takerEnd(pair[1]);
    Pipe report, go, taken, stop;

    // The taker reports 1 once it holds the passed descriptor, or 0 if it got none. It then keeps
    // the descriptor until stop.
    Child taker([&] {
        ::prctl(PR_SET_NAME, "tarvex-taker");
        const UniqueFd fd(ReceiveFd(takerEnd.Get()));
        taken.Send(fd ? 1 : 0);
        stop.Receive();
        return 0;
    });
    Child giver([&] {
        ::prctl(PR_SET_NAME, "tarvex-giver");
        const UniqueFd listener = Listener(AF_INET6, "::1");
        report.Send(HostPort(listener));
        go.Receive();
        // The giver passes its listener and exits, closing its own copy. The exit code is 1 if the
        // send failed.
        return PassFd(giverEnd.Get(), listener.Get()) ? 0 : 1;
    });
    const uint16_t port = static_cast<uint16_t>(report.Receive());
    ASSERT_NE(port, 0);
    // Builds a predicate for one pid. The pid is captured by value because the outer call's
    // parameter is gone by the time ReadUntil calls the predicate.
    const auto ownerIs = [&](pid_t pid) {
        return [&, pid](const SocketSnapshot& snap) {
            const SocketDetail* d = Find(snap, true, port);
            return d && d->ownerPid == pid;
        };
    };
    SocketSnapshot s = ReadUntil(platform, ownerIs(giver.Pid()));
    ASSERT_NE(Find(s, true, port), nullptr);
    EXPECT_EQ(Find(s, true, port)->ownerPid, giver.Pid());
    // A few quiet reads, as the ticks while the giver lives: it is remembered as the holder.
    for (int i = 0; i < 3; ++i) s = platform.ReadSocketSnapshot({});
    // After these reads the owner must still be the giver, which still holds the socket.
    ASSERT_TRUE(ownerIs(giver.Pid())(s));

    go.Send(1);
    // The taker confirms it holds the descriptor before the giver is reaped. From then on the
    // socket always has a holder.
    ASSERT_EQ(taken.Receive(), 1u);
    const pid_t giverPid = giver.Pid();
    EXPECT_EQ(giver.Wait(), 0);

    // Reads until the ended giver is no longer named and the taker is.
    s = ReadUntil(platform, ownerIs(taker.Pid()));
    const SocketDetail* d = Find(s, true, port);
    ASSERT_NE(d, nullptr) << "the socket lives on in the taker";
    EXPECT_EQ(d->ownerPid, taker.Pid()) << "not the ended giver " << giverPid;
    EXPECT_EQ(s.processNames.at(taker.Pid()), "tarvex-taker");
    // Releases the taker. Its destructor reaps it.
    stop.Send(1);
}

// Exit codes of the unprivileged child.
enum : int { kSeen = 0, kNoNobody = 2, kOwnNotFound = 3, kOthersShown = 4, kOthersMissing = 5 };

TEST_F(ExtendedSockets, OtherUsersSocketsHaveNoOwnerWithoutTheRights) {
    const UniqueFd rootListener = Listener(AF_INET6, "::1");
    const uint16_t rootPort = HostPort(rootListener);
    Child child([&] {
        // 65534 is used as both the uid and the gid of the nobody account.
        constexpr uid_t kNobody = 65534;
        // The fork's copy would make the child a holder of root's socket.
        ::close(rootListener.Get());
        // The groups and the gid are dropped before the uid, because after the uid change the
        // process would lack the right to change them.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
            ::setresuid(kNobody, kNobody, kNobody) != 0) {
            return static_cast<int>(kNoNobody);
        }
        // A changed uid makes the process undumpable, which would hide even its own fds.
        ::prctl(PR_SET_DUMPABLE, 1);
        const UniqueFd own = Listener(AF_INET6, "::1");
        // The child reads with a platform of its own, so the search runs with nobody's rights.
        LinuxPlatform mine;
        const SocketSnapshot s = ReadUntil(mine, [&](const SocketSnapshot& snap) {
            const SocketDetail* d = Find(snap, true, HostPort(own));
            return d && d->ownerPid == ::getpid();
        });
        const SocketDetail* d = Find(s, true, HostPort(own));
        if (!d || d->ownerPid != ::getpid()) return static_cast<int>(kOwnNotFound);
        // Root's listener must still be listed to the unprivileged reader, but with owner pid 0.
        // Each outcome has its own code.
        const SocketDetail* others = Find(s, true, rootPort);
        if (!others) return static_cast<int>(kOthersMissing);
        return others->ownerPid == 0 ? static_cast<int>(kSeen) : static_cast<int>(kOthersShown);
    });
    const int code = child.Wait();
    // Skips rather than fails when the run lacks the rights to switch users.
    if (code == kNoNobody) GTEST_SKIP() << "could not become nobody (uid 65534)";
    EXPECT_EQ(code, kSeen) << "3: own socket not found, 4: root's socket shown, 5: not listed";
}

TEST(SocketOwnerSearch, BoundedWorkGoesOnWhereItStopped) {
    // One link per update: the search takes many updates, and still finds the socket.
    const UniqueFd socket(::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    const uint64_t inode = InodeOf(socket.Get());
    SocketOwners owners("/proc", 1);
    std::vector<SocketDetail> sockets(1);
    sockets[0].inode = inode;
    owners.Fill(sockets);
    // Counts the first Fill. The bound of a million updates stops the loop if the search never
    // ends.
    int updates = 1;
    while (owners.Searching() && updates < 1'000'000) {
        owners.Fill(sockets);
        ++updates;
    }
    EXPECT_EQ(owners.OwnerOf(inode), ::getpid());
    EXPECT_EQ(sockets[0].ownerPid, ::getpid());
    // More than one update shows the search was split and resumed where it stopped.
    EXPECT_GT(updates, 1);
    // Found once, the socket starts no search again.
    owners.Fill(sockets);
    EXPECT_FALSE(owners.Searching());
}

// Anyone may name its own process: names a spreadsheet would run, and control bytes, reach
// the CSV export from the real kernel's table as texts that stay text.
TEST_F(ExtendedSockets, HostileProcessNamesReachTheCsvExportAsText) {
    SettingsRecord settings{};
    DefaultSettings(settings);
    // Service names are off, so ports stay numeric and the rows' texts match the ports built
    // below.
    settings.serviceNames = 0;
    HostCache cache;
    FakeView view;
    ConnectionMonitor monitor(platform, view, settings, cache);
    monitor.SetExtended(true);

    struct Named {
        const char* comm;
        const char* cell;  // as the CSV writes it
    };
    // The expected CSV cells: each is quoted, an apostrophe goes before a leading = or @, and the
    // escape and bell bytes appear as the visible symbols ␛ and ␇.
    const Named names[] = {{"=HYPERLINK(1)", "\"'=HYPERLINK(1)\""},
                           {"@SUM(1)\x1b[5m\x07", "\"'@SUM(1)␛[5m␇\""}};
    Pipe report, go;
    std::vector<std::unique_ptr<Child>> children;
    std::vector<std::string> ports;
    for (const Named& n : names) {
        children.push_back(
            std::make_unique<Child>([&] { return HoldListener(n.comm, report, go); }));
        const uint32_t port = report.Receive();
        ASSERT_NE(port, 0u);
        ports.push_back("[::1]:" + std::to_string(port));
    }
    // True once every child's port has a row whose process name is exactly that child's name.
    const auto named = [&] {
        std::size_t found = 0;
        for (const ConnectionRow& row : view.rows) {
            for (std::size_t i = 0; i < ports.size(); ++i) {
                if (row.local == ports[i] && row.Extras() &&
                    row.Extras()->program == names[i].comm) {
                    ++found;
                }
            }
        }
        return found == ports.size();
    };
    // Owners may take several refreshes to be found, so the monitor refreshes up to 100 times, 50
    // ms apart.
    for (int i = 0; i < 100 && !named(); ++i) {
        monitor.RefreshTick();
        if (!named()) std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(named()) << "the children's rows carry their names";

    const std::string csv =
        CsvText(ExportTableOf(view.rows, {column::Local, column::Process, column::Sent}, 0));
    for (std::size_t i = 0; i < ports.size(); ++i) {
        // Each child's line must carry its escaped name cell followed by its pid.
        const std::string line = ports[i] + "," + ports[i] + "," + names[i].cell + "," +
                                 std::to_string(children[i]->Pid());
        EXPECT_NE(csv.find(line), std::string::npos) << line << "\n" << csv;
        // The raw name must never appear right after a comma, where it would start a cell
        // unescaped.
        EXPECT_EQ(csv.find(std::string(",") + names[i].comm), std::string::npos);
    }
    // No escape, bell or NUL byte may appear anywhere. The search set is built with an explicit
    // length of 3 so that the NUL is included.
    EXPECT_EQ(csv.find_first_of(std::string("\x1b\x07\0", 3)), std::string::npos);
    // Releases every child, one value each, so each exits before its destructor has to kill it.
    for (std::size_t i = 0; i < children.size(); ++i) go.Send(1);
}

// The list core builds from the real kernel: IPv6 rows in the bracket form, and a megabyte
// sent shows in the row's counters within two refreshes.
TEST_F(ExtendedSockets, TheListShowsIpv6RowsAndTheirCountersWithinTwoRefreshes) {
    SettingsRecord settings{};
    DefaultSettings(settings);
    settings.serviceNames = 0;
    // UDP rows are shown so the IPv6 datagram socket is listed too.
    settings.showUdp = 1;
    HostCache cache;
    FakeView view;
    ConnectionMonitor monitor(platform, view, settings, cache);
    monitor.SetExtended(true);

    const UniqueFd listener = Listener(AF_INET6, "::1");
    const UniqueFd client = ConnectTo(AF_INET6, "::1", LocalPort(listener));
    const UniqueFd server = Accept(listener);
    const UniqueFd udp = Bound(AF_INET6, SOCK_DGRAM, "::1");
    monitor.RefreshTick();

    // Local ends in the bracket form; remote ends (and UDP rows' local ones) are named from the
    // cache, where ::1 is "localhost" as 127.0.0.1 is.
    const std::string listening = "[::1]:" + std::to_string(HostPort(listener));
    const std::string outgoing = "[::1]:" + std::to_string(HostPort(client));
    const std::string toListener = "localhost:" + std::to_string(HostPort(listener));
    const std::string toClient = "localhost:" + std::to_string(HostPort(client));
    // Returns the first IPv6 row with the given local text. An empty remote text matches any
    // remote end.
    const auto rowOf = [&view](const std::string& local, const std::string& remote) {
        for (const ConnectionRow& row : view.rows) {
            if (row.IsIpv6() && row.local == local && (remote.empty() || row.remote == remote)) {
                return &row;
            }
        }
        return static_cast<const ConnectionRow*>(nullptr);
    };
    ASSERT_NE(rowOf(listening, "*:*"), nullptr);
    ASSERT_NE(rowOf(outgoing, toListener), nullptr);
    ASSERT_NE(rowOf(listening, toClient), nullptr);
    ASSERT_NE(rowOf("localhost:" + std::to_string(HostPort(udp)), "*:*"), nullptr);
    // The status line names both families once IPv6 rows are shown.
    EXPECT_NE(view.status[2].find("IPv4+IPv6"), std::string::npos);

    ASSERT_TRUE(SendMegabyte(client, server));

    // Two refreshes after the transfer: per the test's name, counters must show within this many.
    monitor.RefreshTick();
    monitor.RefreshTick();
    const ConnectionRow* row = rowOf(outgoing, toListener);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->Extras(), nullptr);
    EXPECT_GE(row->Extras()->bytesSent, kMegabyte);
    EXPECT_GT(row->Extras()->rttMicros, 0u);
    // The row's extras also name this process as the socket's holder.
    EXPECT_EQ(row->Extras()->pid, ::getpid());
    const ConnectionRow* in = rowOf(listening, toClient);
    ASSERT_TRUE(in && in->Extras());
    EXPECT_GE(in->Extras()->bytesReceived, kMegabyte);
}

}  // namespace
}  // namespace tarvex::test

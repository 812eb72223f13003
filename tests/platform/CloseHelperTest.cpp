// The close helper against the running kernel, in a network namespace of the test's own: it ends
// exactly the connection it is given, says when there is none, and refuses anything but its
// one format before it opens any socket.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/CloseRequest.h"
#include "fakes/TestNetworkNamespace.h"
#include "platform/LoopbackSockets.h"
#include "platform/linux/SockDestroy.h"

namespace tarvex::test {
namespace {

constexpr int kWaitMs = 5000;
// The helper's path comes from the build's TARVEX_CLOSE_HELPER definition. SetUp checks that it is
// executable.
const std::string kHelper = TARVEX_CLOSE_HELPER;

// What one program run produced. The out and err texts stay empty when the spawn fails.
struct ProgramRun {
    int exitCode = -1;  // -1: not started or ended by a signal
    std::string out;
    std::string err;
};

// The child's writes through the duplicated descriptor moved the shared file offset to the end.
// The rewind lets everything be read back from the start.
std::string ReadAll(const UniqueFd& fd) {
    std::string text;
    ::lseek(fd.Get(), 0, SEEK_SET);
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd.Get(), buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

// Runs a program (looked up on PATH) with an empty environment, as pkexec runs the helper.
ProgramRun RunProgram(const std::vector<std::string>& arguments) {
    // Memory files capture the output without pipes, so a child that writes a lot cannot block
    // while the parent waits in waitpid. dup2 onto stdout and stderr clears the close-on-exec flag
    // on those copies only.
    const UniqueFd out(::memfd_create("out", MFD_CLOEXEC));
    const UniqueFd err(::memfd_create("err", MFD_CLOEXEC));
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // An array holding only the terminating null, so the program starts with no environment
    // variables at all.
    char* environment[] = {nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out.Get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.Get(), STDERR_FILENO);
    pid_t child = -1;
    // posix_spawnp returns an error number rather than setting errno. Any failure leaves exitCode
    // at -1 and both texts empty.
    const int rc = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environment);
    posix_spawn_file_actions_destroy(&actions);
    ProgramRun run;
    if (rc != 0) return run;
    int status = 0;
    // A program ended by a signal keeps exitCode at -1.
    if (::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
    }
    run.out = ReadAll(out);
    run.err = ReadAll(err);
    return run;
}

// Prepends the helper's path, so callers pass only the helper's own arguments.
ProgramRun RunHelper(std::vector<std::string> request) {
    request.insert(request.begin(), kHelper);
    return RunProgram(request);
}

// Ports are kept in network byte order, and the helper takes decimal host-order text. For example,
// htons(8080) comes back as "8080".
std::string PortText(uint32_t networkPort) {
    return std::to_string(ntohs(static_cast<uint16_t>(networkPort)));
}

// Gives the remote port of a connected socket in network order. An IPv6 socket connected to an
// IPv4-mapped address still reports AF_INET6, so sin6_port is read. If getpeername fails, the
// zeroed address gives 0.
uint32_t PeerPort(const UniqueFd& fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    ::getpeername(fd.Get(), reinterpret_cast<sockaddr*>(&address), &length);
    return address.ss_family == AF_INET ? reinterpret_cast<sockaddr_in&>(address).sin_port
                                        : reinterpret_cast<sockaddr_in6&>(address).sin6_port;
}

// The error a socket reports once its connection has ended, 0 while it lives.
int SocketError(const UniqueFd& fd, int waitMs = kWaitMs) {
    pollfd p{fd.Get(), POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0) return 0;
    char byte;
    if (::recv(fd.Get(), &byte, 1, MSG_DONTWAIT) < 0) return errno;
    return 0;
}

// A listener still takes connections.
bool Accepts(const UniqueFd& listener, int family, const char* address) {
    const UniqueFd client = ConnectTo(family, address, LocalPort(listener));
    return client.Valid() && Accept(listener).Valid();
}

// Every test runs in a network namespace of its own and skips when one cannot be had. It also
// asserts that the helper exists and may be executed before any case runs.
class CloseHelperTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!ns_.Entered()) GTEST_SKIP() << "needs a network namespace of its own: " << ns_.Why();
        ASSERT_EQ(::access(kHelper.c_str(), X_OK), 0) << kHelper;
    }

  private:
    TestNetworkNamespace ns_;
};

TEST_F(CloseHelperTest, EndsExactlyTheConnectionItIsGiven) {
    const struct {
        const char* name;
        int listenFamily;
        const char* listenAt;
        int clientFamily;
        const char* connectTo;
        const char* request;  // tcp4 or tcp6
        const char* requestAddress;
    } cases[] = {
        {"IPv4", AF_INET, "127.0.0.1", AF_INET, "127.0.0.1", "tcp4", "127.0.0.1"},
        {"IPv6", AF_INET6, "::1", AF_INET6, "::1", "tcp6", "::1"},
        // An IPv6 socket connected to an IPv4 address, named as the list shows it.
        {"IPv4-mapped", AF_INET, "127.0.0.1", AF_INET6, "::ffff:127.0.0.1", "tcp4", "127.0.0.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const UniqueFd listener = Listener(c.listenFamily, c.listenAt);
        const UniqueFd client = ConnectTo(c.clientFamily, c.connectTo, LocalPort(listener));
        const UniqueFd server = Accept(listener);
        ASSERT_TRUE(server.Valid());
        // Another connection to the same listener must live on.
        const UniqueFd otherClient = ConnectTo(c.clientFamily, c.connectTo, LocalPort(listener));
        const UniqueFd otherServer = Accept(listener);
        ASSERT_TRUE(otherServer.Valid());

        // The request names the family, then the local address and port, then the remote address
        // and port, as the client sees the tuple. In the mapped case both addresses are given in
        // IPv4 form, the form the list shows.
        const ProgramRun run = RunHelper({c.request, c.requestAddress, PortText(LocalPort(client)),
                                          c.requestAddress, PortText(PeerPort(client))});
        // A successful close exits with Closed and prints nothing on either stream. The output is
        // shown if the code is wrong.
        EXPECT_EQ(run.exitCode, close_helper::Closed) << run.out << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
        // The client sees ECONNABORTED and its peer sees ECONNRESET. The sibling connection shows
        // no error with a zero wait, and the listener still accepts.
        EXPECT_EQ(SocketError(client), ECONNABORTED);
        EXPECT_EQ(SocketError(server), ECONNRESET);
        EXPECT_EQ(SocketError(otherClient, 0), 0);
        EXPECT_TRUE(Accepts(listener, c.clientFamily, c.connectTo));
    }
}

TEST_F(CloseHelperTest, ATupleWithoutASocketIsNotFoundAndTheListenerOfItsPortLives) {
    // The kernel's own lookup answers such a tuple with the listener on its local port.
    const struct {
        int family;
        const char* address;
        const char* request;
    } cases[] = {{AF_INET, "127.0.0.1", "tcp4"}, {AF_INET6, "::1", "tcp6"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        const UniqueFd listener = Listener(c.family, c.address);
        const ProgramRun run =
            RunHelper({c.request, c.address, PortText(LocalPort(listener)), c.address, "1"});
        EXPECT_EQ(run.exitCode, close_helper::NotFound);
        // The NotFound answer prints strerror(ENOENT) and a newline on stdout.
        EXPECT_EQ(run.out, std::string(std::strerror(ENOENT)) + "\n");
        EXPECT_TRUE(Accepts(listener, c.family, c.address));
    }
    // Nothing at all on those ends.
    const ProgramRun none = RunHelper({"tcp4", "127.0.0.1", "1", "127.0.0.2", "1"});
    EXPECT_EQ(none.exitCode, close_helper::NotFound);
    EXPECT_EQ(none.out, std::string(std::strerror(ENOENT)) + "\n");
}

TEST_F(CloseHelperTest, TheProgramsOwnCloseSparesTheListenerOfAConnectionThatWent) {
    const UniqueFd listener = Listener(AF_INET, "127.0.0.1");
    // TcpEntry keeps addresses and ports in network order. inet_addr and LocalPort already give
    // that order, so only the literal port goes through htons.
    const TcpEntry gone{kTcpStateDeleteTcb, inet_addr("127.0.0.1"), LocalPort(listener),
                        inet_addr("127.0.0.1"), htons(1)};
    EXPECT_EQ(DestroyTcpSocket(gone), ENOENT);
    EXPECT_TRUE(Accepts(listener, AF_INET, "127.0.0.1"));
    // The listener's own row still ends it.
    const TcpEntry itself{kTcpStateDeleteTcb, inet_addr("127.0.0.1"), LocalPort(listener), 0, 0};
    EXPECT_EQ(DestroyTcpSocket(itself), 0);
    const UniqueFd client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = static_cast<uint16_t>(LocalPort(listener));
    to.sin_addr.s_addr = inet_addr("127.0.0.1");
    // With the listener destroyed, a connect to its port on loopback is refused at once with
    // ECONNREFUSED.
    EXPECT_NE(::connect(client.Get(), reinterpret_cast<sockaddr*>(&to), sizeof(to)), 0);
    EXPECT_EQ(errno, ECONNREFUSED);
}

// Every socket() call of the run, as strace saw it.
std::string SocketCalls(const std::vector<std::string>& request, ProgramRun& run) {
    // mkdtemp rewrites the XXXXXX in place, so the name must be a writable array, not a string
    // literal.
    char folder[] = "/tmp/tarvex-strace-XXXXXX";
    if (!::mkdtemp(folder)) return "mkdtemp failed";
    const std::string trace = std::string(folder) + "/trace";
    std::vector<std::string> arguments{"strace", "-f",          "-qq", "-e",  "trace=socket",
                                       "-e",     "signal=none", "-o",  trace, kHelper};
    arguments.insert(arguments.end(), request.begin(), request.end());
    run = RunProgram(arguments);
    const UniqueFd fd(::open(trace.c_str(), O_RDONLY | O_CLOEXEC));
    const std::string calls = fd ? ReadAll(fd) : "no trace written";
    ::unlink(trace.c_str());
    ::rmdir(folder);
    return calls;
}

TEST_F(CloseHelperTest, MalformedRequestsAreRefusedWithTheUsageBeforeAnySocket) {
    // The test skips when strace cannot be run, since the traced runs would then prove nothing.
    if (RunProgram({"strace", "-V"}).exitCode != 0) GTEST_SKIP() << "strace is missing";
    // Well formed, the request does reach the kernel: the trace shows it.
    ProgramRun run;
    // A well-formed request for an absent connection does open a netlink socket. This shows that,
    // for the cases below, a trace with no socket( means the request was refused before any
    // socket, not that tracing failed.
    const std::string asked = SocketCalls({"tcp4", "127.0.0.1", "1", "127.0.0.2", "1"}, run);
    EXPECT_EQ(run.exitCode, close_helper::NotFound);
    EXPECT_NE(asked.find("socket(AF_NETLINK"), std::string::npos) << asked;

    const std::string longText(100000, '1');
    // Each case breaks the format in one way: too few or too many arguments, or none; a port above
    // 65535; a port that wraps to 1 in 32 bits; a trailing space; all fields in one argument; an
    // unknown protocol; overlong fields; a full-width digit; a scoped address; a bracketed
    // address; and an option.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"tcp4", "127.0.0.1", "1", "127.0.0.2"},
        {"tcp4", "127.0.0.1", "1", "127.0.0.2", "1", "extra"},
        {"tcp4", "127.0.0.1", "65536", "127.0.0.2", "1"},
        {"tcp4", "127.0.0.1", "1", "127.0.0.2", "4294967297"},
        {"tcp4", "127.0.0.1 ", "1", "127.0.0.2", "1"},
        {"tcp4", "127.0.0.1 1 127.0.0.2 1"},
        {"udp4", "127.0.0.1", "1", "127.0.0.2", "1"},
        {"tcp4", longText, "1", "127.0.0.2", "1"},
        {"tcp4", "127.0.0.1", "1", "127.0.0.2", longText},
        {"tcp4", "127.0.0.１", "1", "127.0.0.2", "1"},
        {"tcp6", "::1", "1", "fe80::1%lo", "1"},
        {"tcp6", "[::1]", "1", "::1", "1"},
        {"--help"},
    };
    for (const auto& request : cases) {
        std::string shown;
        // The trace label brackets each argument and cuts it to 40 characters, so the
        // 100000-character cases stay readable.
        for (const auto& a : request) shown += "[" + a.substr(0, 40) + "]";
        SCOPED_TRACE(shown);
        // The executable's own answer, then the same run traced.
        const ProgramRun plain = RunHelper(request);
        // Every malformed request exits with Usage, prints exactly kUsage on stderr and prints
        // nothing on stdout.
        EXPECT_EQ(plain.exitCode, close_helper::Usage);
        EXPECT_EQ(plain.err, close_helper::kUsage);
        EXPECT_EQ(plain.out, "");
        ProgramRun traced;
        const std::string calls = SocketCalls(request, traced);
        EXPECT_EQ(traced.exitCode, close_helper::Usage);
        // No socket() call at all, and the trace file was actually written.
        EXPECT_EQ(calls.find("socket("), std::string::npos) << calls;
        EXPECT_EQ(calls.find("no trace"), std::string::npos);
    }
}

}  // namespace
}  // namespace tarvex::test

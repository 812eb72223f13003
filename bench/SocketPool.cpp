#include "SocketPool.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace tarvex::bench {

namespace {

// What a child writes to its ready pipe: error 0 once it holds all its sockets.
struct ChildReport {
    int error = 0;
    int step = 0;
};

constexpr const char* kSteps[] = {"ready", "socket", "bind", "listen", "connect", "accept", "udp"};
enum Step { kReady, kSocket, kBind, kListen, kConnect, kAccept, kUdp };

constexpr int kReadyTimeoutMs = 120'000;
constexpr auto kExitGrace = std::chrono::seconds(5);

// The child only makes system calls: it was forked from a process that may run threads.
void Report(int readyFd, Step step, int error) {
    const ChildReport report{error, step};
    [[maybe_unused]] ssize_t n = ::write(readyFd, &report, sizeof report);
}

[[noreturn]] void Fail(int readyFd, Step step) {
    Report(readyFd, step, errno);
    ::_exit(1);
}

// Everything inherited from the parent except the two pipe ends is closed, so no child
// keeps another child's release pipe open.
void CloseAllExcept(int a, int b) {
    if (a > b) std::swap(a, b);
    ::close_range(3, static_cast<unsigned>(a) - 1, 0);
    ::close_range(static_cast<unsigned>(a) + 1, static_cast<unsigned>(b) - 1, 0);
    ::close_range(static_cast<unsigned>(b) + 1, ~0U, 0);
}

// A reset instead of an orderly close: teardown leaves no TIME_WAIT entries behind.
void SetAbortiveClose(int fd) {
    const linger noLinger{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger);
}

sockaddr_in LoopbackAny() {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

sockaddr_in At(uint32_t address, in_port_t port = 0) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = address;
    addr.sin_port = port;
    return addr;
}

void OpenConnections(int readyFd, int pairs, int firstPair, bool distinct) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener < 0) Fail(readyFd, kSocket);
    SetAbortiveClose(listener);
    // Distinct addresses are all reached through one listener on every address.
    sockaddr_in addr = distinct ? At(htonl(INADDR_ANY)) : LoopbackAny();
    if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        Fail(readyFd, kBind);
    }
    if (::listen(listener, SOMAXCONN) != 0) Fail(readyFd, kListen);
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);

    // One connect, one accept: the accept queue never holds more than one.
    for (int i = 0; i < pairs; ++i) {
        const int client = ::socket(AF_INET, SOCK_STREAM, 0);
        if (client < 0) Fail(readyFd, kSocket);
        SetAbortiveClose(client);
        sockaddr_in target = addr;
        if (distinct) {
            sockaddr_in source = At(DistinctClientAddress(firstPair + i));
            if (::bind(client, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) {
                Fail(readyFd, kBind);
            }
            target = At(DistinctServerAddress(firstPair + i), addr.sin_port);
        }
        if (::connect(client, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
            Fail(readyFd, kConnect);
        }
        const int server = ::accept(listener, nullptr, nullptr);
        if (server < 0) Fail(readyFd, kAccept);
        SetAbortiveClose(server);
    }
}

void OpenUdpSockets(int readyFd, int count) {
    for (int i = 0; i < count; ++i) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        if (fd < 0) Fail(readyFd, kUdp);
        sockaddr_in addr = LoopbackAny();
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) Fail(readyFd, kUdp);
    }
}

// Holds its sockets until the parent closes the release pipe, the parent dies, or the
// lifetime runs out; the kernel closes the sockets when the child exits.
[[noreturn]] void RunChild(int readyFd, int releaseFd, pid_t parent, int tcpPairs, int firstPair,
                           int udpCount, const SocketPoolOptions& options) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);
    ::alarm(static_cast<unsigned>(options.lifetime.count()));
    CloseAllExcept(readyFd, releaseFd);

    OpenConnections(readyFd, tcpPairs, firstPair, options.distinctAddresses);
    OpenUdpSockets(readyFd, udpCount);
    Report(readyFd, kReady, 0);
    ::close(readyFd);

    pollfd release{releaseFd, POLLIN, 0};
    while (::poll(&release, 1, -1) < 0 && errno == EINTR) {
    }
    ::_exit(0);
}

// 127.<base>.0.0 plus the pair's number, past the network's zero address.
uint32_t DistinctAddress(uint32_t base, int pair) {
    return htonl((127u << 24) | (base << 16) | (static_cast<uint32_t>(pair) + 1));
}

}  // namespace

uint32_t DistinctClientAddress(int pair) { return DistinctAddress(64, pair); }
uint32_t DistinctServerAddress(int pair) { return DistinctAddress(128, pair); }

SocketPool::SocketPool(const SocketPoolOptions& options) : options_(options) {
    const int children = std::max((options.sockets + options.perChild - 1) / options.perChild, 1);
    const int share = options.sockets / children;
    const int udpShare = share * options.udpPercent / 100;
    // One listener and pairs of connection ends make up the TCP part of a share.
    const int pairs = std::max((share - udpShare - 1) / 2, 1);
    try {
        for (int i = 0; i < children; ++i) {
            StartChild(pairs, i * pairs, udpShare);
            tcpSockets_ += 2 * pairs + 1;
            udpSockets_ += udpShare;
        }
    } catch (...) {
        Stop();
        throw;
    }
}

SocketPool::~SocketPool() { Stop(); }

void SocketPool::StartChild(int tcpPairs, int firstPair, int udpSockets) {
    int ready[2];
    int release[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
    UniqueFd readyRead(ready[0]);
    UniqueFd readyWrite(ready[1]);
    if (::pipe2(release, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
    UniqueFd releaseRead(release[0]);
    UniqueFd releaseWrite(release[1]);

    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
    if (pid == 0) {
        RunChild(readyWrite.Get(), releaseRead.Get(), parent, tcpPairs, firstPair, udpSockets,
                 options_);
    }
    readyWrite.Reset();
    releaseRead.Reset();
    children_.push_back({pid, std::move(releaseWrite)});
    WaitReady(readyRead, pid);
}

void SocketPool::WaitReady(const UniqueFd& ready, pid_t pid) {
    pollfd wait{ready.Get(), POLLIN, 0};
    int polled;
    while ((polled = ::poll(&wait, 1, kReadyTimeoutMs)) < 0 && errno == EINTR) {
    }
    ChildReport report{};
    if (polled <= 0 || ::read(ready.Get(), &report, sizeof report) != sizeof report) {
        throw std::runtime_error("socket holder " + std::to_string(pid) + " did not get ready");
    }
    if (report.step < 0 || report.step > kUdp)
        throw std::runtime_error("socket holder: bad report");
    if (report.step != kReady) {
        throw std::runtime_error(std::string("socket holder: ") + kSteps[report.step] + ": " +
                                 std::strerror(report.error));
    }
}

// Closing the release pipes lets every child exit at once; one that does not is killed.
void SocketPool::Stop() {
    for (Child& child : children_) child.release.Reset();
    const auto deadline = std::chrono::steady_clock::now() + kExitGrace;
    for (Child& child : children_) {
        while (::waitpid(child.pid, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(child.pid, SIGKILL);
                ::waitpid(child.pid, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    children_.clear();
}

}  // namespace tarvex::bench

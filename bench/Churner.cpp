#include "Churner.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvex::bench {

namespace {

// A hard limit: the child never outlives a forgotten benchmark by much.
constexpr unsigned kLifetimeSeconds = 1800;

// Closed with a reset: no TIME_WAIT entries pile up.
void CloseAbortively(int fd) {
    const linger noLinger{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger);
    ::close(fd);
}

// Only system calls: the child was forked from a process that runs threads.
[[noreturn]] void RunChild(int releaseFd, pid_t parent, int stepMs, int most) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);
    ::alarm(kLifetimeSeconds);
    // Only the release pipe's read end stays: its write end here would keep the pipe open.
    ::dup2(releaseFd, 3);
    releaseFd = 3;
    ::close_range(4, ~0U, 0);
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener, 16) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::_exit(1);
    }
    std::vector<int> open;  // client and server end of each connection
    open.reserve(2 * static_cast<std::size_t>(most));
    bool growing = true;
    pollfd release{releaseFd, POLLIN, 0};
    while (true) {
        const int polled = ::poll(&release, 1, stepMs);
        if (polled > 0 || (polled < 0 && errno != EINTR)) break;
        if (polled < 0) continue;
        if (growing) {
            const int client = ::socket(AF_INET, SOCK_STREAM, 0);
            if (client >= 0 && ::connect(client, reinterpret_cast<sockaddr*>(&addr), len) == 0) {
                open.push_back(client);
                const int server = ::accept(listener, nullptr, nullptr);
                if (server >= 0) open.push_back(server);
            } else if (client >= 0) {
                ::close(client);
            }
            growing = static_cast<int>(open.size()) < 2 * most;
        } else {
            CloseAbortively(open.back());
            open.pop_back();
            growing = open.empty();
        }
    }
    ::_exit(0);
}

}  // namespace

Churner::Churner(std::chrono::milliseconds step, int most) {
    int release[2];
    if (::pipe2(release, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
    }
    UniqueFd releaseRead(release[0]);
    release_.Reset(release[1]);
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
    if (pid_ == 0) RunChild(releaseRead.Get(), parent, static_cast<int>(step.count()), most);
}

Churner::~Churner() {
    release_.Reset();
    ::waitpid(pid_, nullptr, 0);
}

}  // namespace tarvex::bench

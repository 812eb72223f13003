// The web-server query: a probe of port 80, a second connection, one HEAD request, one receive.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>

#include "platform/Probes.h"
#include "platform/linux/BoundedWait.h"
#include "platform/linux/UniqueFd.h"

namespace tarvex {

namespace {

// The request line and two bare line feeds: 17 bytes.
constexpr std::string_view kHeadRequest = "HEAD / HTTP/1.0\n\n";

sockaddr_in SocketAddress(uint32_t address, uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    to.sin_port = htons(port);
    return to;
}

enum class Connect { Done, Pending, Failed };

// A non-blocking TCP socket and its connect.
Connect StartConnect(UniqueFd& fd, uint32_t address, uint16_t port) {
    fd.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd) return Connect::Failed;
    const sockaddr_in to = SocketAddress(address, port);
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
        return Connect::Done;
    }
    return errno == EINPROGRESS ? Connect::Pending : Connect::Failed;
}

bool ConnectedWithoutError(int fd) {
    int error = 0;
    socklen_t size = sizeof error;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

// Waits for a pending connect; true when it completed without error.
bool AwaitConnect(int fd, Deadline deadline, const StopSignal& stop) {
    const WaitResult wait = WaitForSocket(fd, POLLOUT, deadline, stop);
    return wait.outcome == WaitOutcome::Ready && (wait.revents & (POLLERR | POLLHUP)) == 0 &&
           ConnectedWithoutError(fd);
}

bool ConnectWithin(UniqueFd& fd, uint32_t address, uint16_t port, std::chrono::milliseconds bound,
                   const StopSignal& stop) {
    switch (StartConnect(fd, address, port)) {
        case Connect::Done:
            return true;
        case Connect::Failed:
            return false;
        case Connect::Pending:
            return AwaitConnect(fd.Get(), DeadlineAfter(bound), stop);
    }
    return false;
}

// One receive of at most 4096 bytes after the reply's first bytes arrived; empty when none
// came in time or the receive failed.
std::string ReceiveOnce(int fd, const StopSignal& stop) {
    const WaitResult wait = WaitForSocket(fd, POLLIN, DeadlineAfter(kWebReceiveBound), stop);
    if (wait.outcome != WaitOutcome::Ready) return {};
    std::array<char, kWebReplyMax> buffer;
    ssize_t got;
    do {
        got = ::recv(fd, buffer.data(), buffer.size(), 0);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return {};
    return std::string(buffer.data(), static_cast<std::size_t>(got));
}

}  // namespace

bool ProbeConnect(const std::string& addressText, uint16_t port, uint32_t limitMicroseconds,
                  const StopSignal& stop) {
    in_addr address{};
    if (::inet_aton(addressText.c_str(), &address) == 0) return false;
    const Deadline deadline = DeadlineAfter(std::chrono::microseconds(limitMicroseconds));
    UniqueFd fd;
    switch (StartConnect(fd, address.s_addr, port)) {
        case Connect::Done:
            return true;
        case Connect::Failed:
            return false;
        case Connect::Pending:
            break;
    }
    if (AwaitConnect(fd.Get(), deadline, stop)) return true;
    // Only a completed connection counts. A refusal arrives early, yet it ends the probe as
    // silence does: when the limit is up.
    fd.Reset();
    WaitForSocket(-1, 0, deadline, stop);
    return false;
}

WebServerReply WebServerQuery(uint32_t address, const StopSignal& stop) {
    WebServerReply result;
    const in_addr target{address};
    std::array<char, INET_ADDRSTRLEN> text{};
    ::inet_ntop(AF_INET, &target, text.data(), text.size());
    if (!ProbeConnect(text.data(), kWebPort, kProbeLimitMicroseconds, stop)) return result;
    UniqueFd fd;
    if (!ConnectWithin(fd, address, kWebPort, kWebConnectBound, stop)) return result;
    result.reachable = true;
    // MSG_NOSIGNAL: a server that has gone must not end the program with SIGPIPE.
    [[maybe_unused]] const ssize_t sent =
        ::send(fd.Get(), kHeadRequest.data(), kHeadRequest.size(), MSG_NOSIGNAL);
    result.reply = ReceiveOnce(fd.Get(), stop);
    return result;
}

}  // namespace tarvex

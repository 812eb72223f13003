/*
 * Gives a test its own network namespace. The constructor first opens a handle on the calling
 * thread's current namespace, then unshares into a fresh one and brings loopback up, and records
 * in why_ the step that failed. The destructor moves back through that handle only when the
 * unshare succeeded. Ip runs the ip tool through the shell, so it acts in whatever namespace the
 * calling thread is in. SendDatagrams binds a UDP socket to a source address and counts the
 * datagrams sent whole.
 */
#include "TestNetworkNamespace.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tarvex::test {

TestNetworkNamespace::TestNetworkNamespace()
    : previous_(::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC)) {
    // If the handle cannot be opened, nothing is unshared, entered_ stays false and the destructor
    // never calls setns.
    if (!previous_) {
        why_ = std::string("current namespace: ") + std::strerror(errno);
        return;
    }
    // This moves only the calling thread, and the handle opened above is the only way back.
    if (::unshare(CLONE_NEWNET) != 0) {
        why_ = std::string("unshare(CLONE_NEWNET): ") + std::strerror(errno);
        return;
    }
    entered_ = true;
    // entered_ is set before loopback is tried, so the destructor still returns even when ip
    // fails; Entered() is then true while Why() is not empty.
    if (!Ip("link set lo up")) why_ = "ip link set lo up failed";
}

TestNetworkNamespace::~TestNetworkNamespace() {
    if (entered_) ::setns(previous_.Get(), CLONE_NEWNET);
}

bool TestNetworkNamespace::Ip(const std::string& arguments) {
    // The arguments go into a shell command as they are, so the shell splits them at spaces, and
    // the output is thrown away.
    const std::string command = "ip " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

int TestNetworkNamespace::SendDatagrams(const char* from, const char* to, int count,
                                        std::size_t size) {
    const UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!fd) return 0;
    sockaddr_in source{};
    source.sin_family = AF_INET;
    source.sin_addr.s_addr = ::inet_addr(from);
    // sin_port stays 0, so the kernel picks the source port; only the source address comes from
    // `from`.
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&source), sizeof(source)) != 0) return 0;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(9);
    target.sin_addr.s_addr = ::inet_addr(to);
    const std::vector<char> payload(size, 'x');
    int sent = 0;
    for (int i = 0; i < count; ++i) {
        // A datagram counts only when sendto reports the whole payload as sent.
        if (::sendto(fd.Get(), payload.data(), payload.size(), 0,
                     reinterpret_cast<const sockaddr*>(&target),
                     sizeof(target)) == static_cast<ssize_t>(payload.size())) {
            ++sent;
        }
    }
    return sent;
}

}  // namespace tarvex::test

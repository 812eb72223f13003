/*
 * Moves the calling thread into a fresh network namespace and raises its loopback, going back to
 * the old namespace when the loopback cannot be raised.
 */
#include "NetworkNamespace.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/UniqueFd.h"

namespace tarvex::bench {

namespace {

// A new namespace starts with 127.0.0.1/8 on a loopback that is down.
bool BringLoopbackUp(std::string& why) {
    const UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    ifreq request{};
    // Copies at most IFNAMSIZ-1 bytes into a zeroed request, so the name stays terminated.
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (!fd || ::ioctl(fd.Get(), SIOCGIFFLAGS, &request) != 0) {
        why = std::string("loopback flags: ") + std::strerror(errno);
        return false;
    }
    // Sets only the up flag on the flags just read, keeping all the others.
    request.ifr_flags |= IFF_UP;
    if (::ioctl(fd.Get(), SIOCSIFFLAGS, &request) != 0) {
        why = std::string("loopback up: ") + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

bool EnterOwnNetworkNamespace(std::string& why) {
    // Opened before unshare, because afterwards this descriptor is the only way back to the old
    // namespace.
    const UniqueFd previous(::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC));
    if (!previous) {
        why = std::string("current namespace: ") + std::strerror(errno);
        return false;
    }
    if (::unshare(CLONE_NEWNET) != 0) {
        why = std::string("unshare: ") + std::strerror(errno);
        return false;
    }
    if (BringLoopbackUp(why)) return true;
    ::setns(previous.Get(), CLONE_NEWNET);
    return false;
}

}  // namespace tarvex::bench

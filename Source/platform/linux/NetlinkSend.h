#pragma once
// Send one netlink request to the kernel

#include <errno.h>
#include <linux/netlink.h>
#include <sys/socket.h>

#include <cstddef>

namespace tarvex {

// 0 once the whole request is sent, else the errno (EIO for a short send).
inline int SendToKernel(int fd, const void* request, std::size_t size) {
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    while (true) {
        const ssize_t sent = ::sendto(fd, request, size, 0,
                                      reinterpret_cast<const sockaddr*>(&kernel), sizeof(kernel));
        if (sent == static_cast<ssize_t>(size)) return 0;
        if (sent < 0 && errno == EINTR) continue;
        return sent < 0 ? errno : EIO;
    }
}

}  // namespace tarvex

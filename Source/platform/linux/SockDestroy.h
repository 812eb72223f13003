#pragma once
// End a TCP connection over NETLINK_SOCK_DIAG (SOCK_DESTROY)

#include <cstdint>

#include "platform/Platform.h"

namespace tarvex {

// Ends the TCP socket with exactly this local and remote address and port (network byte
// order, IPv4 or IPv4-mapped). 0, or the errno of the refusal: EPERM without CAP_NET_ADMIN,
// EOPNOTSUPP on a kernel built without socket destruction, ENOENT when no such socket exists.
int DestroyTcpSocket(const TcpEntry& row);

}  // namespace tarvex

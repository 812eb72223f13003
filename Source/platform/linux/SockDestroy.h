#pragma once
// End a TCP connection over NETLINK_SOCK_DIAG (SOCK_DESTROY)

#include <cstdint>

#include "platform/Platform.h"
#include "platform/SocketTuple.h"

namespace tarvex {

// How an attempt to end a connection went: the step that failed and its errno.
struct TcpDestroyResult {
    enum class Step {
        None,     // the connection was ended
        Open,     // no netlink socket could be had
        Find,     // the socket was looked up: ENOENT when none has exactly these ends
        Destroy,  // the kernel refused to end it: EPERM without CAP_NET_ADMIN, EOPNOTSUPP on a
                  // kernel built without socket destruction, ENOENT when it went meanwhile
    };
    Step failed = Step::None;
    int error = 0;
};

// Ends the TCP socket with exactly these local and remote addresses and ports. The kernel's own
// lookup falls back to a listener on the local port when no connection matches, so the socket
// is first looked up and compared, then ended by the cookie that names it alone.
TcpDestroyResult DestroyTcpConnection(const SocketTuple& connection);

// The same for a table entry (IPv4, or IPv4-mapped): 0, or the errno of the refusal.
int DestroyTcpSocket(const TcpEntry& row);

}  // namespace tarvex

#pragma once
// Loopback sockets held by child processes, so the benchmark can list more sockets than one
// process may keep open. Children die with the pool, with the parent, or at a hard time limit.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux/UniqueFd.h"

namespace tarvex::bench {

struct SocketPoolOptions {
    int sockets = 1000;                  // about this many, both ends of a connection counted
    int perChild = 4000;                 // stays well under one process's open-file limit
    int udpPercent = 5;                  // share of UDP sockets bound on 127.0.0.1
    std::chrono::seconds lifetime{900};  // a child exits by itself after this
    // Each connection between addresses of its own (127.64.x.y to 127.128.x.y) instead of
    // 127.0.0.1 at both ends, so no two rows share a remote address.
    bool distinctAddresses = false;
};

// The two ends of connection `pair` (from 0) with distinct addresses, in network byte order.
uint32_t DistinctClientAddress(int pair);
uint32_t DistinctServerAddress(int pair);

class SocketPool {
  public:
    // Starts the children and waits until each holds its sockets; throws std::runtime_error
    // with the child's error text when one cannot.
    explicit SocketPool(const SocketPoolOptions& options);
    ~SocketPool();
    SocketPool(const SocketPool&) = delete;
    SocketPool& operator=(const SocketPool&) = delete;

    // Sockets the children opened (TCP listeners and both connection ends, UDP).
    int TcpSockets() const { return tcpSockets_; }
    int UdpSockets() const { return udpSockets_; }

  private:
    struct Child {
        pid_t pid = -1;
        UniqueFd release;  // closing it tells the child to exit
    };

    void StartChild(int tcpPairs, int firstPair, int udpSockets);
    void WaitReady(const UniqueFd& ready, pid_t pid);
    void Stop();

    SocketPoolOptions options_;
    std::vector<Child> children_;
    int tcpSockets_ = 0;
    int udpSockets_ = 0;
};

}  // namespace tarvex::bench

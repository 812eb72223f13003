#pragma once
// The ping and the web-server query: blocking network calls with bounded waits, made for
// worker threads. Each wait also ends when the StopSignal it watches is raised.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace tarvex {

// Raised once, from any thread, to end every wait that watches it.
class StopSignal {
  public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    void Raise();
    bool Raised() const;
    // Readable once raised; -1 when the system gave no descriptor (then Raised() still works
    // and waits are cut into short slices).
    int Fd() const { return fd_; }

  private:
    int fd_ = -1;
    std::atomic<bool> raised_ = false;
};

enum class IcmpSocketKind { None, Datagram, Raw };

struct PingMeasurement {
    bool ok = false;
    uint32_t rttMs = 0;     // whole milliseconds, rounded down
    uint32_t replyTtl = 0;  // time to live of the echo reply as it arrived
    IcmpSocketKind socket = IcmpSocketKind::None;
    int error = 0;  // errno of what failed; 0 for no answer in time
};

// Longest wait for the echo reply.
inline constexpr std::chrono::milliseconds kPingBound{3000};
// The echo leaves with this time to live.
inline constexpr uint32_t kPingMaxHops = 128;

// One ICMP echo to `address` (network byte order). A datagram ICMP socket where the system lets
// this user have one, else a raw socket (CAP_NET_RAW); neither: failure with its errno.
PingMeasurement GetRttAndHopCount(uint32_t address, uint32_t maxHops,
                                  std::chrono::milliseconds bound, const StopSignal& stop);

// The web query's port, the probe's limit and the bounds of the later steps.
inline constexpr uint16_t kWebPort = 80;
inline constexpr uint32_t kProbeLimitMicroseconds = 1'000'000;
inline constexpr std::chrono::milliseconds kWebConnectBound{3000};
inline constexpr std::chrono::milliseconds kWebReceiveBound{3000};
inline constexpr std::size_t kWebReplyMax = 4096;

// True when a TCP connection to the port completes within the limit. Only a completed
// connection counts: a refused one is waited out to the end of the limit, as a silent one is.
bool ProbeConnect(const std::string& addressText, uint16_t port, uint32_t limitMicroseconds,
                  const StopSignal& stop);

struct WebServerReply {
    bool reachable = false;  // the probe and the second connection succeeded
    std::string reply;       // what the one receive gave, at most 4096 bytes
};

// Probes port 80, connects again, sends "HEAD / HTTP/1.0\n\n" and receives once.
WebServerReply WebServerQuery(uint32_t address, const StopSignal& stop);

}  // namespace tarvex

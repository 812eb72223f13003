#pragma once
// Waiting for a socket with a deadline that a StopSignal can cut short.

#include <poll.h>

#include <chrono>

namespace tarvex {

class StopSignal;

using Deadline = std::chrono::steady_clock::time_point;

enum class WaitOutcome { Ready, TimedOut, Stopped, Failed };

struct WaitResult {
    WaitOutcome outcome = WaitOutcome::TimedOut;
    short revents = 0;  // of the socket, when Ready
};

// Waits until `fd` reports one of `events` (or an error or hang-up), the deadline passes, or
// `stop` is raised. `fd` -1 waits only for the deadline or the stop.
WaitResult WaitForSocket(int fd, short events, Deadline deadline, const StopSignal& stop);

inline Deadline DeadlineAfter(std::chrono::microseconds limit) {
    return std::chrono::steady_clock::now() + limit;
}

}  // namespace tarvex

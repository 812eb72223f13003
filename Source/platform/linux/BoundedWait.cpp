/*
 * Polls the socket and the stop signal's descriptor together, looping until the socket reports an
 * event, the stop is raised or the deadline passes. The time left is recomputed from the steady
 * clock on each pass, so an EINTR retry never stretches the wait.
 */
#include "platform/linux/BoundedWait.h"

#include <algorithm>
#include <cerrno>

#include "platform/Probes.h"

namespace tarvex {

namespace {

// Without a stop descriptor the flag is looked at this often.
constexpr std::chrono::milliseconds kStopSlice{50};

}  // namespace

WaitResult WaitForSocket(int fd, short events, Deadline deadline, const StopSignal& stop) {
    for (;;) {
        if (stop.Raised()) return {WaitOutcome::Stopped, 0};
        // Rounded up, so 0.3 ms left polls for 1 ms instead of spinning on 0.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {WaitOutcome::TimedOut, 0};
        pollfd entries[2] = {{fd, events, 0}, {stop.Fd(), POLLIN, 0}};
        const auto slice = stop.Fd() < 0 ? std::min(left, kStopSlice) : left;
        const int ready = ::poll(entries, 2, static_cast<int>(slice.count()));
        if (ready < 0) {
            if (errno == EINTR) continue;
            return {WaitOutcome::Failed, 0};
        }
        if (entries[1].revents != 0) return {WaitOutcome::Stopped, 0};
        if (entries[0].revents != 0) return {WaitOutcome::Ready, entries[0].revents};
    }
}

}  // namespace tarvex

#pragma once
// When the next refresh may start.

#include <chrono>
#include <cstdint>

namespace tarvex {

// The wait from the end of one refresh to the start of the next: what is left of the interval
// (counted from that refresh's start), but never less than three times the refresh's own
// duration. Refreshing then takes at most a quarter of the time, whatever the interval (0
// included) and however many sockets the machine has; the stored interval stays as it is.
std::chrono::microseconds NextRefreshDelay(uint32_t intervalMs,
                                           std::chrono::microseconds lastDuration);

}  // namespace tarvex

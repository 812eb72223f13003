#include "core/RefreshPacing.h"

#include <algorithm>

namespace tarvex {

std::chrono::microseconds NextRefreshDelay(uint32_t intervalMs,
                                           std::chrono::microseconds lastDuration) {
    using std::chrono::microseconds;
    const microseconds interval = std::chrono::milliseconds(intervalMs);
    // A clock that went back says nothing about the refresh: it counts as instant.
    const microseconds took = std::max(lastDuration, microseconds::zero());
    const microseconds rest = interval > took ? interval - took : microseconds::zero();
    return std::max(rest, 3 * took);
}

}  // namespace tarvex

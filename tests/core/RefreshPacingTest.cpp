#include <gtest/gtest.h>

#include "core/RefreshPacing.h"

namespace tarvex {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// A stored interval of 0 (or an all-zero settings file) refreshed every 10 ms whatever a
// refresh cost: with many sockets one core ran at 92-100 %. The next refresh now waits at
// least three times the last one's duration.
TEST(NextRefreshDelay, KeepsTheIntervalButLeavesThreeTimesTheRefreshFree) {
    struct Case {
        const char* what;
        uint32_t intervalMs;
        microseconds took;
        microseconds delay;
    };
    const Case cases[] = {
        {"default interval, quick refresh", 1000, milliseconds(5), milliseconds(995)},
        {"instant refresh", 1000, microseconds(0), milliseconds(1000)},
        {"a quarter of the interval", 1000, milliseconds(250), milliseconds(750)},
        {"slow refresh stretches the interval", 1000, milliseconds(300), milliseconds(900)},
        {"refresh longer than the interval", 1000, milliseconds(1500), milliseconds(4500)},
        {"interval 0, slow refresh", 0, milliseconds(40), milliseconds(120)},
        {"interval 0, quick refresh", 0, microseconds(200), microseconds(600)},
        {"interval 0, instant refresh", 0, microseconds(0), microseconds(0)},
        {"short interval", 10, milliseconds(2), milliseconds(8)},
        {"largest interval", 0xFFFFFFFF, milliseconds(1), milliseconds(0xFFFFFFFE)},
        {"clock went back", 1000, milliseconds(-20), milliseconds(1000)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NextRefreshDelay(c.intervalMs, c.took).count(), c.delay.count()) << c.what;
    }
}

}  // namespace
}  // namespace tarvex

// 5,000 connections to distinct loopback addresses, listed 60 times while every lookup waits
// for a name server that never answers. The figures go to the benchmark; this checks what
// holds on any machine.
#include <gtest/gtest.h>

#include "LookupStress.h"
#include "ResolverSandbox.h"

namespace tarvex::test {
namespace {

TEST(LookupStress, ThreadsAndQueueStayBoundedAndRebuildsNeverWaitForTheResolver) {
    if (!bench::SandboxReady()) GTEST_SKIP() << bench::SandboxProblem();
    const bench::SilentNameServer silent;
    ASSERT_TRUE(silent.Ready());

    const bench::LookupStressFigures f = bench::RunLookupStress({5000, 60});
    EXPECT_EQ(f.rebuilds, 60);
    EXPECT_GE(f.rows, 10000) << "both ends of 5,000 connections";
    EXPECT_GT(f.mostThreads, 0);
    EXPECT_LE(f.mostThreads, f.poolThreads);
    EXPECT_GT(f.peakQueued, 0u);
    EXPECT_LE(f.peakQueued, f.queueBound);
    EXPECT_EQ(f.sameAddressAtOnce, 0) << "an address was looked up twice at the same time";
    // Each lookup waits a second for the silent server and the queue holds far more than the
    // threads finish meanwhile: the rebuilds were done while lookups still waited.
    EXPECT_GT(f.inFlightAtEnd, 0u);
    RecordProperty("most_threads", f.mostThreads);
    RecordProperty("peak_queued", static_cast<int>(f.peakQueued));
    RecordProperty("rss_peak_kb", static_cast<int>(f.rssPeakKb));
}

}  // namespace
}  // namespace tarvex::test

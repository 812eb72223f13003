// The writer's thread: batches handed over faster than the disk takes them are joined, never
// waited on and never lost.
#include <QSignalSpy>
#include <QTest>

#include "HistoryFixture.h"
#include "gui/workers/HistoryWriter.h"

namespace tarvex::test {
namespace {

using HistoryWriterTest = HistoryFixture;

TEST_F(HistoryWriterTest, BatchesTheWriterIsBehindOnAreJoinedAndNothingIsLost) {
    HistoryWriter writer(Path(), history::PolicyOf({}), [this] { return now; });
    QSignalSpy status(&writer, &HistoryWriter::StatusChanged);
    writer.Start();
    ASSERT_TRUE(status.wait(20000));
    ASSERT_EQ(status.at(0).at(0).toInt(), static_cast<int>(history::StoreStatus::Ok));

    // 300 refreshes as fast as they can come: connection n is seen in refreshes n .. n+9.
    constexpr uint32_t kRefreshes = 300;
    for (uint32_t r = 0; r < kRefreshes; ++r) {
        history::Batch batch;
        for (uint32_t n = (r < 9 ? 0 : r - 9); n <= r; ++n) {
            history::AddSighting(batch, Connection(n, r - n < 5 ? 3 : 5, 1000 + r));
        }
        writer.Submit(std::move(batch));
    }
    writer.WaitIdle();
    const HistoryWriterFigures figures = writer.Figures();
    EXPECT_EQ(figures.stored + figures.coalesced, kRefreshes);
    EXPECT_LE(figures.written, figures.stored);
    writer.Stop();

    auto rows = AllRows(Path());
    ASSERT_EQ(rows.size(), kRefreshes) << "one row per connection, joined or not";
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return a.sighting.firstSeenMs < b.sighting.firstSeenMs;
    });
    for (uint32_t n = 0; n < kRefreshes; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(rows[n].sighting.firstSeenMs, 1000 + n);
        EXPECT_EQ(rows[n].sighting.lastSeenMs, 1000 + std::min(n + 9, kRefreshes - 1));
    }
    EXPECT_EQ(status.count(), 1) << "no failure was reported";
}

}  // namespace
}  // namespace tarvex::test

// The history file itself: schema and migration, sighting spans across refreshes and runs,
// and retention by age and by size on a clock the test moves.
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include "HistoryFixture.h"
#include "platform/history/HistoryKeeper.h"

namespace tarvex::test {
namespace {

using history::HistoryDatabase;
using history::HistoryKeeper;
using history::StoreStatus;

// Runs SQL on the file outside the program's own code, as an older version or another tool.
void RawSql(const QString& path, const std::vector<QString>& statements) {
    {
        // Both helpers use the connection name "raw". The inner block ends db and query before
        // removeDatabase, so the name is free again for the next call.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "raw");
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        // Statements run in order on one query. A failing one is reported with its SQL text.
        for (const QString& sql : statements) ASSERT_TRUE(query.exec(sql)) << sql.toStdString();
    }
    QSqlDatabase::removeDatabase("raw");
}

// Opening and query errors are not checked here: a file that cannot be opened or read gives false,
// the same as a file without the index.
bool HasIndex(const QString& path, const char* name) {
    bool found = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "raw");
        db.setDatabaseName(path);
        db.open();
        QSqlQuery query(db);
        query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"));
        while (query.next()) found |= query.value(0).toString() == QString::fromUtf8(name);
    }
    QSqlDatabase::removeDatabase("raw");
    return found;
}

using HistoryStoreTest = HistoryFixture;

TEST_F(HistoryStoreTest, AVersionOneFileIsMigratedAndKeepsItsRows) {
    {
        HistoryDatabase v1;
        ASSERT_TRUE(v1.Open(Path(), HistoryDatabase::Mode::Write, 1));
        EXPECT_EQ(v1.SchemaVersion(), 1);
    }
    // A row as the first version wrote it: no holder, no counters.
    RawSql(Path(), {"INSERT INTO sightings (first_seen, last_seen, protocol, family, local_addr,"
                    " local_port, remote_addr, remote_port, state, host_name, open) VALUES"
                    " (1000, 5000, 1101, 4, x'7f000001', 40000, x'0a000009', 443, 5, 'old', 0)"});
    // The version-one schema has no sightings_last_seen index. Its appearance after the plain Open
    // below shows that the migration ran.
    EXPECT_FALSE(HasIndex(Path(), "sightings_last_seen"));

    HistoryDatabase db;
    ASSERT_TRUE(db.Open(Path(), HistoryDatabase::Mode::Write));
    EXPECT_EQ(db.SchemaVersion(), HistoryDatabase::kSchemaVersion);
    EXPECT_TRUE(HasIndex(Path(), "sightings_last_seen"));
    std::vector<history::StoredRow> rows;
    // The range 0 to 10000 takes in the raw row, whose last_seen is 5000.
    ASSERT_TRUE(db.Query(0, 10000, rows));
    ASSERT_EQ(rows.size(), 1u);
    const history::Sighting& old = rows[0].sighting;
    EXPECT_EQ(old.hostName, "old");
    EXPECT_EQ(old.key.remotePort, 443);
    // The blob's fourth byte, 0x09, lands in remoteAddr[3].
    EXPECT_EQ(old.key.remoteAddr[3], 9);
    EXPECT_EQ(old.firstSeenMs, 1000);
    EXPECT_FALSE(old.hasCounters);
    EXPECT_EQ(old.program, "");

    // The new columns take values.
    history::Sighting s = Connection(1, 5, 7000);
    s.program = "curl";
    s.hasCounters = true;
    // Five billion is above 2^32 - 1 (4294967295), so this checks that the counters are stored and
    // read back as 64-bit values.
    s.bytesSent = 5'000'000'000;
    s.bytesReceived = 12;
    history::OpenRows open;
    // With an empty OpenRows the merge makes a new span, which is why the row reads back as open.
    ASSERT_TRUE(db.Apply(history::MergeBatch(BatchOf({s}), open), open));
    rows.clear();
    // The range 6000 to 8000 takes the new row at 7000 and leaves out the migrated one at 5000.
    ASSERT_TRUE(db.Query(6000, 8000, rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].sighting.program, "curl");
    EXPECT_EQ(rows[0].sighting.bytesSent, 5'000'000'000u);
    EXPECT_TRUE(rows[0].open);
}

TEST_F(HistoryStoreTest, AFileOfANewerVersionIsLeftAlone) {
    {
        HistoryDatabase db;
        ASSERT_TRUE(db.Open(Path(), HistoryDatabase::Mode::Write));
    }
    // 99 is above kSchemaVersion. Start must refuse the file rather than migrate it down.
    RawSql(Path(), {"PRAGMA user_version = 99"});
    HistoryKeeper keeper(Path(), history::PolicyOf({}), [this] { return now; });
    EXPECT_EQ(keeper.Start().status, StoreStatus::TooNew);
    HistoryDatabase db;
    // The version still reads 99 after Start, so the keeper wrote no schema change.
    ASSERT_TRUE(db.Open(Path(), HistoryDatabase::Mode::Read, 99));
    EXPECT_EQ(db.SchemaVersion(), 99);
}

TEST_F(HistoryStoreTest, AConnectionAppearingChangingStateAndGoingIsOneRow) {
    HistoryKeeper keeper(Path(), history::PolicyOf({}), [this] { return now; });
    ASSERT_TRUE(keeper.Start());
    ASSERT_TRUE(keeper.Write(BatchOf({Connection(1, 3, 1000)})));
    ASSERT_TRUE(
        keeper.Write(BatchOf({Connection(1, 5, 2000, "web.example"), Connection(2, 5, 2000)})));
    ASSERT_TRUE(keeper.Write(BatchOf({Connection(1, 8, 3000), Connection(2, 5, 3000)})));
    // Connection 1 is missing from this refresh, so its span closes at its last sight, 3000.
    ASSERT_TRUE(keeper.Write(BatchOf({Connection(2, 5, 4000)})));

    // Two rows for seven sightings: state changes and refreshes extend a span. AllRows gives the
    // newest first, so connection 2, last seen at 4000, is rows[0].
    const auto rows = AllRows(Path());
    ASSERT_EQ(rows.size(), 2u);
    const history::StoredRow& gone = rows[1];
    EXPECT_EQ(gone.sighting.key, Connection(1, 0, 0).key);
    EXPECT_EQ(gone.sighting.firstSeenMs, 1000);
    EXPECT_EQ(gone.sighting.lastSeenMs, 3000);
    EXPECT_EQ(gone.sighting.state, 8u);
    // The name from the 2000 refresh survives the 3000 refresh, which brings none.
    EXPECT_EQ(gone.sighting.hostName, "web.example");
    EXPECT_FALSE(gone.open);
    EXPECT_TRUE(rows[0].open);
    EXPECT_EQ(rows[0].sighting.firstSeenMs, 2000);
    EXPECT_EQ(rows[0].sighting.lastSeenMs, 4000);
}

TEST_F(HistoryStoreTest, ASpanLeftOpenByAnEarlierRunEndsThere) {
    {
        HistoryKeeper first(Path(), history::PolicyOf({}), [this] { return now; });
        ASSERT_TRUE(first.Start());
        ASSERT_TRUE(first.Write(BatchOf({Connection(1, 5, 1000)})));
    }
    // The first keeper ended with connection 1 still open. The second run sees the same ends at
    // 9000, yet the old span is closed at 1000 instead of stretched across the gap.
    HistoryKeeper second(Path(), history::PolicyOf({}), [this] { return now; });
    ASSERT_TRUE(second.Start());
    ASSERT_TRUE(second.Write(BatchOf({Connection(1, 5, 9000)})));
    const auto rows = AllRows(Path());
    ASSERT_EQ(rows.size(), 2u) << "the time between the runs was not watched";
    EXPECT_EQ(rows[1].sighting.lastSeenMs, 1000);
    EXPECT_FALSE(rows[1].open);
    EXPECT_EQ(rows[0].sighting.firstSeenMs, 9000);
}

TEST_F(HistoryStoreTest, RetentionByAgeInSmallSteps) {
    HistoryKeeper keeper(Path(), history::PolicyOf({true, 30, 200}), [this] { return now; });
    const int64_t start = now;
    ASSERT_TRUE(keeper.Start());
    // 3000 connections seen 50 days ago, 10 seen 20 days ago, 1 open now.
    ASSERT_TRUE(keeper.Write(Connections(0, 3000, start)));
    ASSERT_TRUE(keeper.Write(Connections(5000, 10, start + 30 * kDayMs)));
    // On day 50 the 3000 rows of day 0 are 50 days old, the 10 of day 30 are 20 days old, and only
    // the day-50 connection is open.
    now = start + 50 * kDayMs;
    ASSERT_TRUE(keeper.Write(Connections(9000, 1, now)));
    now += 1;

    const int limit = history::RetentionStep::kRowLimit;
    EXPECT_TRUE(keeper.RetentionStep()) << "a step removes at most " << limit << " rows";
    // 3011 is 3000 + 10 + 1. One step removes exactly kRowLimit rows and returns true while old
    // rows remain.
    EXPECT_EQ(AllRows(Path()).size(), 3011u - limit);
    // This step removes the rest of the day-0 rows and reports nothing more to do.
    EXPECT_FALSE(keeper.RetentionStep());
    const auto rows = AllRows(Path());
    ASSERT_EQ(rows.size(), 11u);
    for (const auto& row : rows) EXPECT_GE(row.sighting.lastSeenMs, now - 30 * kDayMs);

    // Within its limits, retention looks again once its period is over.
    now += 11 * kDayMs;
    EXPECT_FALSE(keeper.RetentionStep());
    const auto left = AllRows(Path());
    ASSERT_EQ(left.size(), 1u) << "the connections of day 30 are now 31 days old";
    // The open row is kept; its last sight was at day 50.
    EXPECT_TRUE(left[0].open);
}

TEST_F(HistoryStoreTest, RetentionBySizeDropsTheOldestEndedRows) {
    // 1 MB, the least the settings allow.
    HistoryKeeper keeper(Path(), history::PolicyOf({true, 30, 1}), [this] { return now; });
    ASSERT_TRUE(keeper.Start());
    // Each refresh brings 500 new keys. The previous 500 are absent from it, so their spans end at
    // that refresh's time, and only the last 500 stay open.
    constexpr uint32_t kRefreshes = 40;
    constexpr uint32_t kPerRefresh = 500;
    for (uint32_t i = 0; i < kRefreshes; ++i) {
        now += 1000;
        ASSERT_TRUE(keeper.Write(Connections(i * kPerRefresh, kPerRefresh, now)));
    }
    // The probe reads the file size before and after the steps while the keeper keeps writing.
    HistoryDatabase probe;
    ASSERT_TRUE(probe.Open(Path(), HistoryDatabase::Mode::Read));
    ASSERT_GT(probe.UsedBytes(), 1 << 20) << "the test must start over the limit";

    int steps = 0;
    while (keeper.RetentionStep()) ASSERT_LT(++steps, 100);
    EXPECT_LE(probe.UsedBytes(), 1 << 20);
    const auto rows = AllRows(Path());
    ASSERT_FALSE(rows.empty());
    // What is left is the newest: the open rows and the latest ended ones.
    EXPECT_EQ(rows.front().sighting.lastSeenMs, now);
    int64_t oldestKept = INT64_MAX;
    for (const auto& row : rows) oldestKept = std::min(oldestKept, row.sighting.lastSeenMs);
    EXPECT_GT(oldestKept, now - kRefreshes * 1000);
    // The integrity check confirms the repeated deletions left the file consistent.
    EXPECT_EQ(probe.IntegrityCheck(), "ok");
}

}  // namespace
}  // namespace tarvex::test

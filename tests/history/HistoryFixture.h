#pragma once
// A temporary folder for a history file, sightings to write, and a clock the test moves.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdint>
#include <string>
#include <vector>

#include "core/History.h"
#include "core/HistorySettings.h"
#include "platform/history/HistoryDatabase.h"

namespace tarvex::test {

// Whether main() could give the run a mount namespace of its own.
extern bool g_privateMounts;

inline constexpr int64_t kDayMs = 24LL * 60 * 60 * 1000;

// Connection `n` (a remote address of its own) in `state` at `atMs`.
inline history::Sighting Connection(uint32_t n, uint32_t state, int64_t atMs,
                                    std::string name = {}) {
    history::Sighting s;
    s.key = history::Ipv4Key(kProtocolTcp, 0x0100007f, 0x409c, 0x0a000000 + n, 0xbb01);
    s.state = state;
    s.hostName = std::move(name);
    s.firstSeenMs = s.lastSeenMs = atMs;
    return s;
}

inline history::Batch BatchOf(std::vector<history::Sighting> sightings) {
    history::Batch batch;
    for (auto& s : sightings) history::AddSighting(batch, std::move(s));
    return batch;
}

// Connections first .. first+count-1, all at `atMs`.
inline history::Batch Connections(uint32_t first, uint32_t count, int64_t atMs) {
    history::Batch batch;
    for (uint32_t n = first; n < first + count; ++n) {
        history::AddSighting(batch, Connection(n, 5, atMs, "host-" + std::to_string(n)));
    }
    return batch;
}

class HistoryFixture : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString Path() const { return dir.filePath(QStringLiteral("data/history.sqlite")); }

    // Every row of the file, newest first.
    std::vector<history::StoredRow> AllRows(const QString& path) {
        history::HistoryDatabase db;
        EXPECT_TRUE(db.Open(path, history::HistoryDatabase::Mode::Read));
        std::vector<history::StoredRow> rows;
        EXPECT_TRUE(db.Query(INT64_MIN, INT64_MAX, rows));
        return rows;
    }

    QTemporaryDir dir;
    int64_t now = 1'700'000'000'000;
};

}  // namespace tarvex::test

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ChangeTracker.h"
#include "fakes/FakePlatform.h"

namespace tarvex {
namespace {

// A list of TCP rows told apart by their remote port, which their text repeats.
ConnectionList Rows(std::initializer_list<uint16_t> ports) {
    ConnectionList rows;
    for (uint16_t port : ports) {
        ConnectionRow row;
        row.remote = std::to_string(port);
        row.record = {test::Addr("10.0.0.1"), test::Addr("10.0.0.2"), test::Port(40000),
                      test::Port(port), false};
        row.tcpState = 5;
        rows.push_back(row);
    }
    return rows;
}

// "1 +2 -3": the shown rows in order, appeared ones with '+', departed ones with '-'.
std::string Shown(const ChangeTracker& tracker) {
    std::string text;
    for (std::size_t i = 0; i < tracker.Rows().size(); ++i) {
        if (!text.empty()) text += ' ';
        if (tracker.ChangeOf(i) == RowChange::Appeared) text += '+';
        if (tracker.ChangeOf(i) == RowChange::Departed) text += '-';
        text += tracker.Rows()[i].remote;
    }
    return text;
}

// One refresh: a rebuild (when `rows` is given) and then the tick's ageing.
struct Step {
    std::vector<uint16_t> rows;  // empty with rebuild false: no rebuild this refresh
    bool rebuild;
    bool mark;
    std::string shownAfterRebuild;
    std::string shownAfterAge;
};

void RunRefreshes(const std::vector<Step>& steps) {
    ChangeTracker tracker;
    int n = 0;
    for (const Step& s : steps) {
        ++n;
        if (s.rebuild) {
            ConnectionList rows;
            for (uint16_t port : s.rows) rows.push_back(Rows({port})[0]);
            tracker.Observe(rows, s.mark);
            EXPECT_EQ(Shown(tracker), s.shownAfterRebuild) << "refresh " << n;
            EXPECT_EQ(tracker.ListedCount(), rows.size()) << "refresh " << n;
        }
        tracker.Age();
        EXPECT_EQ(Shown(tracker), s.shownAfterAge) << "after refresh " << n;
    }
}

TEST(ChangeTrackerTest, NewRowsMarkedForTwoRefreshes) {
    RunRefreshes({
        {{1, 2}, true, true, "1 2", "1 2"},  // the first rows seen are not new
        {{1, 2, 3}, true, true, "1 2 +3", "1 2 +3"},
        {{}, false, true, "", "1 2 +3"},
        {{}, false, true, "", "1 2 3"},
    });
}

TEST(ChangeTrackerTest, DepartedRowsStayInPlaceForTwoRefreshes) {
    RunRefreshes({
        {{1, 2, 3, 4}, true, true, "1 2 3 4", "1 2 3 4"},
        {{1, 4}, true, true, "1 -2 -3 4", "1 -2 -3 4"},
        {{}, false, true, "", "1 -2 -3 4"},
        {{}, false, true, "", "1 4"},
    });
}

TEST(ChangeTrackerTest, DepartedFirstRowStaysOnTopAndLastAtTheEnd) {
    RunRefreshes({
        {{1, 2, 3}, true, true, "1 2 3", "1 2 3"},
        {{2}, true, true, "-1 2 -3", "-1 2 -3"},
        // An empty table: 2 has just gone; 1 and 3 have their second refresh as departed.
        {{}, true, true, "-1 -2 -3", "-1 -2 -3"},
        {{}, false, true, "", "-2"},
        {{}, false, true, "", ""},
    });
}

TEST(ChangeTrackerTest, RebuildsInBetweenKeepTheMarksAge) {
    RunRefreshes({
        {{1}, true, true, "1", "1"},
        {{1, 2}, true, true, "1 +2", "1 +2"},
        // A rebuild within the two refreshes keeps the mark and its age.
        {{1, 2, 3}, true, true, "1 +2 +3", "1 +2 +3"},
        {{3}, true, true, "-1 -2 +3", "-1 -2 +3"},
        {{3}, true, true, "-1 -2 +3", "-1 -2 3"},
        {{}, false, true, "", "3"},
    });
}

TEST(ChangeTrackerTest, ARowBackWhileDepartedHasAppearedAgain) {
    RunRefreshes({
        {{1, 2}, true, true, "1 2", "1 2"},
        {{1}, true, true, "1 -2", "1 -2"},
        {{1, 2}, true, true, "1 +2", "1 +2"},
        {{}, false, true, "", "1 +2"},
        {{}, false, true, "", "1 2"},
    });
}

TEST(ChangeTrackerTest, UnmarkedRebuildMarksNothingAndDropsDepartedAtOnce) {
    RunRefreshes({
        {{1, 2, 3}, true, true, "1 2 3", "1 2 3"},
        {{1, 3, 4}, true, true, "1 -2 3 +4", "1 -2 3 +4"},
        // The view mode changed: 5 is no news, 1 is not gone, and 4 keeps its mark.
        {{3, 4, 5}, true, false, "3 +4 5", "3 +4 5"},
        {{}, false, true, "", "3 4 5"},
    });
}

TEST(ChangeTrackerTest, ListIndexNamesTheObservedRowAndNoneForDeparted) {
    ChangeTracker tracker;
    tracker.Observe(Rows({1, 2, 3}), true);
    tracker.Observe(Rows({1, 3}), true);
    ASSERT_EQ(Shown(tracker), "1 -2 3");
    EXPECT_EQ(tracker.ListIndexOf(0), 0);
    EXPECT_EQ(tracker.ListIndexOf(1), -1);
    EXPECT_EQ(tracker.ListIndexOf(2), 1);
    EXPECT_EQ(tracker.ListedCount(), 2u);

    tracker.Clear();
    tracker.Observe(Rows({7}), true);
    EXPECT_EQ(Shown(tracker), "7") << "after Clear the first rows are not new";
}

}  // namespace
}  // namespace tarvex

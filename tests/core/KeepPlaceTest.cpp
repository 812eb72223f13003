// The row kept at the top of the list across a rebuild.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/KeepPlace.h"
#include "fakes/FakePlatform.h"

namespace tarvex::test {
namespace {

// A row named by its local port (TCP to 10.0.0.9:443), or "u<port>" for a UDP listener.
ConnectionRow Row(const std::string& name) {
    ConnectionRow row;
    row.remote = name;
    if (name[0] == 'u') {
        row.protocol = kProtocolUdp;
        row.record = {Addr("0.0.0.0"), 0, Port(static_cast<uint16_t>(std::stoi(name.substr(1)))), 0,
                      true};
    } else {
        row.record = {Addr("10.0.0.2"), Addr("10.0.0.9"),
                      Port(static_cast<uint16_t>(std::stoi(name))), Port(443), false};
    }
    return row;
}

ConnectionList List(const std::vector<std::string>& names) {
    ConnectionList rows;
    for (const std::string& name : names) rows.push_back(Row(name));
    return rows;
}

TEST(KeepPlaceTest, TheTopConnectionStaysOrTheNearestBelowTakesItsPlace) {
    // The old top row is found again in `after`, with equal keys matched by occurrence, or the
    // last one if fewer remain. If it is gone, the first row sorting after it takes its place, or
    // the last row when none does. An empty list on either side gives -1.
    const struct {
        const char* name;
        std::vector<std::string> before;
        int top;
        std::vector<std::string> after;
        int expected;  // -1: no row to keep
    } cases[] = {
        {"rows added above", {"10", "20", "30", "40"}, 2, {"5", "6", "10", "20", "30", "40"}, 4},
        {"rows removed above", {"10", "20", "30", "40"}, 2, {"30", "40"}, 0},
        {"rows added below only", {"10", "20", "30"}, 1, {"10", "20", "25", "30"}, 1},
        {"top row removed: the next one below", {"10", "20", "30", "40"}, 1, {"10", "30", "40"}, 1},
        {"top row and the next removed", {"10", "20", "30", "40"}, 1, {"10", "40"}, 1},
        {"a new row where the top row was", {"10", "20", "30"}, 1, {"10", "25", "30"}, 1},
        {"everything from the top down removed", {"10", "20", "30"}, 1, {"10"}, 0},
        {"empty list after", {"10", "20"}, 1, {}, -1},
        {"empty list before", {}, -1, {"10", "20"}, -1},
        {"UDP rows come before TCP rows", {"u53", "u68", "10"}, 2, {"u53", "u67", "u68", "10"}, 3},
        {"a UDP top row stays", {"u53", "u68", "10"}, 1, {"u1", "u53", "u68", "10"}, 2},
        {"same key: the same occurrence",
         {"10", "20", "20", "20", "30"},
         2,
         {"5", "10", "20", "20", "20", "30"},
         3},
        {"same key, fewer of them: the last",
         {"10", "20", "20", "20", "30"},
         3,
         {"10", "20", "30"},
         1},
    };
    for (const auto& c : cases) {
        // Tags every failure inside the loop with the case name.
        SCOPED_TRACE(c.name);
        const ConnectionList before = List(c.before);
        const ConnectionList after = List(c.after);
        const int kept = KeptTopRow(before, c.top, after);
        EXPECT_EQ(kept, c.expected);
        // Remote texts are compared only when the kept row is the same row that was on top.
        if (c.expected >= 0 && c.top >= 0 && c.before[c.top] == c.after[c.expected]) {
            EXPECT_EQ(after[kept].remote, before[c.top].remote);
        }
    }
}

}  // namespace
}  // namespace tarvex::test

/*
 * Checks that SanitizedExtendedSettings, given the extended column count, keeps the enabled flag,
 * drops hidden-column indexes outside the column range, removes repeats and sorts the rest, and
 * resets an out-of-range sort column to -1 with descending cleared. A second test pins the
 * defaults: off, nothing hidden, sort column -1.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/ExtendedSettings.h"

namespace tarvex {
namespace {

// One input record and the record the sanitizer must return for it; name becomes the test's
// suffix.
struct SanitizeCase {
    const char* name;
    std::vector<int> hidden;
    int sortColumn;
    bool descending;
    std::vector<int> expectedHidden;
    int expectedSort;
    bool expectedDescending;
};

class SanitizeExtended : public ::testing::TestWithParam<SanitizeCase> {};

TEST_P(SanitizeExtended, KeepsOnlyColumnsThatExist) {
    const SanitizeCase& c = GetParam();
    ExtendedSettings in;
    in.enabled = true;
    in.hiddenColumns = c.hidden;
    in.sortColumn = c.sortColumn;
    in.sortDescending = c.descending;
    const ExtendedSettings out = SanitizedExtendedSettings(in, column::kExtendedCount);
    EXPECT_TRUE(out.enabled);
    EXPECT_EQ(out.hiddenColumns, c.expectedHidden);
    EXPECT_EQ(out.sortColumn, c.expectedSort);
    EXPECT_EQ(out.sortDescending, c.expectedDescending);
}

// The cases agree that index 8 is still a column and 9 is not. The lambda turns each name into a
// test name, so names must stay unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, SanitizeExtended,
    ::testing::Values(SanitizeCase{"AsGiven", {1, 5}, 6, true, {1, 5}, 6, true},
                      SanitizeCase{"OutOfRangeDropped", {-1, 3, 9, 100}, 8, false, {3}, 8, false},
                      SanitizeCase{"RepeatsAndOrder", {7, 2, 7, 2}, -1, false, {2, 7}, -1, false},
                      SanitizeCase{"SortPastLastColumn", {}, 9, true, {}, -1, false},
                      SanitizeCase{"NegativeSort", {}, -5, true, {}, -1, false}),
    [](const auto& info) { return info.param.name; });

TEST(ExtendedSettingsDefaults, OffAndInKernelOrder) {
    const ExtendedSettings d;
    EXPECT_FALSE(d.enabled);
    EXPECT_TRUE(d.hiddenColumns.empty());
    EXPECT_EQ(d.sortColumn, -1);
}

}  // namespace
}  // namespace tarvex

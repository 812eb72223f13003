#pragma once
// The order of the extended list: what each column sorts by, how two values compare, and
// what a click on a column header does to the order.

#include <compare>
#include <cstdint>
#include <string>
#include <variant>

#include "core/ConnectionRows.h"

namespace tarvex {

// No value (a column that has nothing for the row), a number, or bytes compared one by one.
// A missing value comes before any other.
using SortValue = std::variant<std::monostate, uint64_t, std::string>;

std::strong_ordering CompareSortValues(const SortValue& a, const SortValue& b);

// What columns 0 to 3 sort by: the remote and local endpoints by value (EndpointSortKey), the
// protocol by its number, the state by the table's state number. Missing for other columns.
SortValue BaseColumnSortValue(const ConnectionRow& row, int column);

// The list's order: a column, ascending or descending, or column -1: the kernel's order.
struct SortState {
    int column = -1;
    bool descending = false;

    bool operator==(const SortState&) const = default;
};

// A click on `column`'s header: a new column sorts ascending, the sorted column turns
// descending, and a descending column goes back to the kernel's order.
SortState NextSortState(SortState current, int column);

}  // namespace tarvex

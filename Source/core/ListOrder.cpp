/*
 * Compares sort values, gives each base column's sort value and steps the order on a header click;
 * values of different kinds order by variant index, so a missing value sorts before any number and
 * a number before any bytes.
 */
#include "core/ListOrder.h"

#include "core/RowIdentity.h"

namespace tarvex {

std::strong_ordering CompareSortValues(const SortValue& a, const SortValue& b) {
    if (a.index() != b.index()) return a.index() <=> b.index();
    if (const auto* x = std::get_if<uint64_t>(&a)) return *x <=> std::get<uint64_t>(b);
    if (const auto* x = std::get_if<std::string>(&a)) {
        // Bytes as unsigned: 0x80 and above sort after ASCII.
        const int c = x->compare(std::get<std::string>(b));
        return c < 0 ? std::strong_ordering::less
                     : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
    }
    // Reached only when both are monostate, which makes two missing values equal.
    return std::strong_ordering::equal;
}

SortValue BaseColumnSortValue(const ConnectionRow& row, int column) {
    const RowEnds e = row.Ends();
    switch (column) {
        case 0:
            return EndpointSortKey(e.family, e.remoteAddr, e.remotePort);
        case 1:
            return EndpointSortKey(e.family, e.localAddr, e.localPort);
        case 2:
            return static_cast<uint64_t>(row.protocol);
        case 3:
            return static_cast<uint64_t>(e.state);
        default:
            return std::monostate{};
    }
}

SortState NextSortState(SortState current, int column) {
    if (column < 0) return {};
    // Clicking column 2 three times from the kernel's order gives {2, ascending}, then {2,
    // descending}, then {-1}.
    if (current.column != column) return {column, false};
    if (!current.descending) return {column, true};
    return {};
}

}  // namespace tarvex

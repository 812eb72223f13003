// Where the list stands after a rebuild.
#include "core/KeepPlace.h"

#include <cstddef>
#include <tuple>

#include "core/TableOrder.h"

namespace tarvex {
namespace {

// The list's order: UDP rows first, then TCP rows, each by family and by local and remote end.
// An IPv4 row's ends come from its record, in network order like an IPv6 row's bytes.
auto OrderKey(const ConnectionRow& row) {
    const RowEnds e = row.Ends();
    return std::make_tuple(row.protocol == kProtocolTcp ? 1 : 0, e.family, e.localAddr, e.localPort,
                           e.remoteAddr, e.remotePort);
}

}  // namespace

int KeptTopRow(const ConnectionList& before, int top, const ConnectionList& after) {
    if (after.empty() || top < 0 || static_cast<std::size_t>(top) >= before.size()) return -1;
    const auto wanted = OrderKey(before[static_cast<std::size_t>(top)]);
    // Sockets may share a four-tuple's key (several listeners on one port): count which of
    // them was at the top.
    int occurrence = 0;
    for (int i = top - 1; i >= 0 && OrderKey(before[static_cast<std::size_t>(i)]) == wanted; --i) {
        ++occurrence;
    }
    for (std::size_t i = 0; i < after.size(); ++i) {
        const auto key = OrderKey(after[i]);
        if (key < wanted) continue;
        if (key == wanted && occurrence > 0 && i + 1 < after.size() &&
            OrderKey(after[i + 1]) == wanted) {
            --occurrence;
            continue;
        }
        return static_cast<int>(i);
    }
    return static_cast<int>(after.size()) - 1;
}

}  // namespace tarvex

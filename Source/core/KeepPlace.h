#pragma once
// Where the list stands after a rebuild: the user's place is kept, not the row number.

#include "core/ConnectionRows.h"

namespace tarvex {

// The row of `after` to show at the top when row `top` of `before` was there: the same
// connection (protocol and four-tuple; among equal ones the same occurrence), else the
// nearest one below it in the list's order, else the last row. -1 for an empty `after`, and
// when `top` names no row of `before`.
int KeptTopRow(const ConnectionList& before, int top, const ConnectionList& after);

}  // namespace tarvex

#pragma once
// The extended view's own settings. They live in a file of their own beside the settings
// record, so the record keeps its size and layout whatever the extended view adds.

#include <vector>

namespace tarvex {

// Columns of the connection list: the four it always has, then those of the extended view.
namespace column {
enum : int {
    Remote = 0,
    Local = 1,
    Protocol = 2,
    State = 3,
    Process = 4,
    Sent = 5,
    Received = 6,
    Rtt = 7,
    Listed = 8,
};
inline constexpr int kBaseCount = 4;
inline constexpr int kExtendedCount = 9;
}  // namespace column

struct ExtendedSettings {
    bool enabled = false;
    std::vector<int> hiddenColumns;  // column numbers, ascending, no repeats
    int sortColumn = -1;             // -1: the kernel's order
    bool sortDescending = false;
    // Widths of the columns after the fourth, in order; 0 (or none given): the list's own.
    std::vector<int> columnWidths;
};

// The widest a column may be set from the file.
inline constexpr int kMaxColumnWidth = 4096;

// The settings as the program may use them for a list of `columnCount` columns: hidden columns
// out of range or repeated are dropped (and the rest sorted), a sort column out of range means
// the kernel's order, widths beyond the columns are dropped and the rest kept within 0 to
// kMaxColumnWidth. A file edited by hand must never index past a column.
ExtendedSettings SanitizedExtendedSettings(ExtendedSettings settings,
                                           int columnCount = column::kExtendedCount);

}  // namespace tarvex

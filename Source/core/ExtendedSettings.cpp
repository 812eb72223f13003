/*
 * Brings extended settings read from a file within the range of a list of columnCount columns.
 */
#include "core/ExtendedSettings.h"

#include <algorithm>

namespace tarvex {

ExtendedSettings SanitizedExtendedSettings(ExtendedSettings settings, int columnCount) {
    auto& hidden = settings.hiddenColumns;
    std::erase_if(hidden, [columnCount](int c) { return c < 0 || c >= columnCount; });
    std::sort(hidden.begin(), hidden.end());
    // std::unique drops only adjacent repeats, so sorting first turns {5, 2, 5} into {2, 5}.
    hidden.erase(std::unique(hidden.begin(), hidden.end()), hidden.end());
    if (settings.sortColumn < 0 || settings.sortColumn >= columnCount) {
        settings.sortColumn = -1;
        settings.sortDescending = false;
    }
    auto& widths = settings.columnWidths;
    const std::size_t extra =
        static_cast<std::size_t>(std::max(0, columnCount - column::kBaseCount));
    // Widths cover the columns after the base four: 9 columns keep at most 5 widths, and 4 or
    // fewer columns keep none.
    if (widths.size() > extra) widths.resize(extra);
    for (int& width : widths) width = std::clamp(width, 0, kMaxColumnWidth);
    return settings;
}

}  // namespace tarvex

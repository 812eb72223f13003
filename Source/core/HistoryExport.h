#pragma once
// The history window's rows as a table for other programs, written by the list's exporters.

#include <string>
#include <vector>

#include "core/Export.h"
#include "core/History.h"

namespace tarvex::history {

// Header of the raw time written beside a shown time: ms since 1970, UTC.
inline constexpr const char* kEpochMsSuffix = ": мс";

// One row as the window shows it: the stored sighting and its column texts, in column order.
struct ShownRow {
    const Sighting* sighting = nullptr;
    const std::vector<std::string>* texts = nullptr;
};

// Every column's shown text, in column order; beside the ends their unresolved addresses,
// beside the times their raw value; bytes as numbers; no value where the window shows none.
ExportTable HistoryExportTableOf(const std::vector<ShownRow>& rows);

}  // namespace tarvex::history

#pragma once
// The protocol statistics dialog's pages: titles, the label of each line and the value texts,
// from the counters the platform reads. The dialog only shows them.

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/Platform.h"

namespace tarvex {

inline constexpr std::size_t kStatisticsLines = 11;

namespace stats_text {
inline constexpr const char* kCaption = "Tarvex Статистика";
inline constexpr const char* kOk = "OK";
inline constexpr const char* kYes = "Yes";
inline constexpr const char* kNo = "No";
inline constexpr const char* kDynamic = "Dynamic";
inline constexpr const char* kConstant = "Constant";
inline constexpr const char* kMilStd1778 = "MIL-STD-1778";
inline constexpr const char* kVanJacobson = "Van Jacobson";
inline constexpr const char* kUnknown = "Unknown";
}  // namespace stats_text

// One page: what the dialog shows for the command that opened it (1100 to 1104).
struct StatisticsPage {
    int command;
    const char* title;
    int firstStringId;  // the labels of lines 0..10 are strings firstStringId + n
};

// The page of a command, nullptr for any other command.
const StatisticsPage* StatisticsPageOf(int command);

// The string table's text of a label id (200 to 510); nullptr for an id without text, whose
// line stays blank.
const char* StatisticsString(int stringId);

// The value texts of lines 0..10; nullopt for a line that is never written.
using StatisticsValues = std::array<std::optional<std::string>, kStatisticsLines>;

// Reads the page's counters once and makes its value texts. When the read fails, the lines
// that carry values become empty: no stale number passes for a current one.
StatisticsValues ReadStatisticsValues(int command, Platform& platform);

// The texts of the single values with words.
const char* ForwardingText(uint64_t forwarding);
const char* RtoAlgorithmText(uint64_t algorithm);
std::string MaxConnText(int64_t maxConn);

}  // namespace tarvex

#pragma once
// The snapshot file: what the list shows, as text in code page 1251 with line-feed line ends.

#include <cstddef>
#include <string>
#include <string_view>

#include "core/ConnectionRows.h"

namespace tarvex {

namespace snapshot_text {
inline constexpr const char* kFileType = "Tarvex снимок   (*.txt)";
inline constexpr const char* kPattern = "*.txt";
inline constexpr const char* kDefaultSuffix = "txt";
// The date in the user's locale: abbreviated month, two-digit day, two-digit year.
inline constexpr const char* kDatePicture = "MMM dd yy";
inline constexpr const char* kCancelled = "Сохранение прервано ";
inline constexpr const char* kWrote = "Wrote %d entries to %s";
// The path and the system's text for the failure follow.
inline constexpr const char* kNotWritten = "Снимок не записан в %s: %s";
}  // namespace snapshot_text

// The time and date texts of the header are at most this many characters each.
inline constexpr std::size_t kSnapshotStampMax = 19;

// The chosen path with ".txt" added when its file name has no extension (no "." in it).
std::string SnapshotPathWithSuffix(std::string_view path);

// The four header lines: the path, the time stamp, the producer, an empty line.
std::string SnapshotHeader(std::string_view path, std::string_view time, std::string_view date);
// One row's block: remote, local, protocol, the state for rows that are not UDP, an empty line.
std::string SnapshotBlock(const ConnectionRow& row);
// Header and every row's block, in UTF-8.
std::string SnapshotText(std::string_view path, std::string_view time, std::string_view date,
                         const ConnectionList& rows);

}  // namespace tarvex

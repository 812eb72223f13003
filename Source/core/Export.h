#pragma once
// The list as a table for other programs: CSV (RFC 4180) and JSON, UTF-8, raw values.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/ConnectionRows.h"

namespace tarvex {

namespace export_text {
inline constexpr const char* kCsvCommand = "Экспорт CSV...";
inline constexpr const char* kJsonCommand = "Экспорт JSON...";
inline constexpr const char* kCsvFileType = "CSV (*.csv)";
inline constexpr const char* kJsonFileType = "JSON (*.json)";
// The headers of the fields written beside a column's shown text.
inline constexpr const char* kAddressSuffix = ": адрес";
inline constexpr const char* kPidHeader = "PID";
// After a write: the row count and the path; on failure the path and the system's text.
inline constexpr const char* kWrote = "Экспортировано %d записей в %s";
inline constexpr const char* kNotWritten = "Экспорт не записан в %s: %s";
}  // namespace export_text

// No value, a whole number, a number with a fraction, or text.
using ExportValue = std::variant<std::monostate, uint64_t, double, std::string>;

struct ExportTable {
    std::vector<std::string> headers;
    std::vector<std::vector<ExportValue>> rows;  // each as long as `headers`
};

// The table of the visible columns (in their order) of `rows`: each column's shown text, the
// addresses also unresolved beside the names, the process's PID beside its name, bytes and
// round-trip time (ms) and time listed (s) as numbers.
ExportTable ExportTableOf(const ConnectionList& rows, const std::vector<int>& columns,
                          int64_t nowMs);

// RFC 4180: a header line, CRLF line ends, a field quoted when it holds a comma, a quote, CR
// or LF (quotes doubled inside), numbers bare, no value as an empty field. Texts as the window
// shows them (ShownText: no control byte); a text that a spreadsheet would run as a formula
// (starting with = + - @, tab or CR) is quoted with a leading ' so it stays text.
std::string CsvText(const ExportTable& table);
// An array of objects keyed by header; numbers as numbers, no value as null; texts as they
// are, control characters escaped as JSON has them (\u00XX).
std::string JsonText(const ExportTable& table);

// The same texts a part at a time, for a table too big to hold: CsvText is CsvLines with the
// header; JsonText is "[", JsonObjects of each part (`first` for the first), then JsonEnd.
std::string CsvLines(const ExportTable& table, bool withHeader);
std::string JsonObjects(const ExportTable& table, bool first);
std::string JsonEnd(bool empty);

// `text` with every byte sequence that is not UTF-8 replaced by U+FFFD: names from the
// network may hold anything, and a reader of the file expects UTF-8.
std::string ValidUtf8(std::string_view text);

}  // namespace tarvex

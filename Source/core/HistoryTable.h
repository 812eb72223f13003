#pragma once
// What the history window shows: its columns with the list's column rules, its time ranges
// and its quick filter.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/History.h"
#include "core/SettingsRecord.h"

namespace tarvex::history {

namespace column {
enum : int {
    Remote = 0,  // the list's four first
    Local,
    Protocol,
    State,
    Program,
    Sent,
    Received,
    FirstSeen,
    LastSeen,
    Count,
};
}  // namespace column

// Headers of the columns after the list's four.
inline constexpr const char* kHistoryHeaders[column::Count - column::Program] = {
    "Процесс", "Отправлено", "Получено", "Впервые", "Последний раз"};
const char* HistoryHeader(int column);

// The window's time ranges, in the order its choice lists them.
enum class Range { TenMinutes, Hour, Day, Custom };
inline constexpr const char* kRangeTexts[] = {"Последние 10 минут", "Последний час",
                                              "Последние сутки", "Период"};
inline constexpr const char* kFromLabel = "С:";
inline constexpr const char* kToLabel = "По:";
inline constexpr const char* kQuickFilterPlaceholder = "Быстрый фильтр";
inline constexpr const char* kRowCountText = "Записей: %d";
inline constexpr const char* kQueryFailedText = "История не прочитана: %s";
inline constexpr const char* kBusyText = "Чтение истории...";
// While more rows are left to read, and when the window holds all it may.
inline constexpr const char* kMoreRowsText = "Показано записей: %d, есть ещё";
inline constexpr const char* kRowLimitText = "Показаны первые %d записей: сузьте период или фильтр";
inline constexpr const char* kExportingText = "Экспорт...";
// The window reads this many rows at a time, as the user scrolls, and holds at most
// kMaxShownRows: a file may hold millions.
inline constexpr int kPageRows = 500;
inline constexpr int kMaxShownRows = 100000;
// The retention limits' fields.
inline constexpr const char* kMaxAgeLabel = "Хранить дней:";
inline constexpr const char* kMaxSizeLabel = "Не больше МБ:";

struct TimeSpan {
    int64_t fromMs = 0;
    int64_t toMs = 0;
};
// The span of a fixed range ending at `nowMs`; Custom gives [customFrom, customTo], the two
// swapped when given the wrong way round.
TimeSpan SpanOf(Range range, int64_t nowMs, int64_t customFromMs = 0, int64_t customToMs = 0);

// The text of columns 0..6 as the list would show the connection under `settings` (host names,
// service names, "localhost"); the two times are the window's to format. Empty otherwise.
std::string HistoryColumnText(const Sighting& s, int column, const SettingsRecord& settings);

// Whether a row whose column texts are `texts` passes the quick filter: every blank-separated
// word of `filter` is found in one of them, ASCII letters compared without case.
bool PassesQuickFilter(const std::vector<std::string>& texts, std::string_view filter);

}  // namespace tarvex::history

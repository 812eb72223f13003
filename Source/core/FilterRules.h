#pragma once
// The rules of the filter dialog: what a range text means, which warning an input gets, what
// the host field stores. The dialog only shows and forwards; these decide.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/SettingsRecord.h"

namespace tarvex {

// The host filter's address when the host text gives none.
inline constexpr uint32_t kNoHostAddress = 0xFFFFFFFFu;

// The most of a field's first line that is read, and of a range text that is kept.
inline constexpr std::size_t kFieldLineMax = 255;
inline constexpr std::size_t kPendingRangeMax = 63;
// Each half of a range text ("low-high") is read from at most this many characters.
inline constexpr std::size_t kRangeHalfMax = 31;

namespace filter_text {
inline constexpr const char* kTitle = "Настройки Фильтра";
inline constexpr const char* kPortFilter = "Фильтрация Порта";
inline constexpr const char* kRangesHeading = "Фильтр (исключенные) диапазоны порта:";
inline constexpr const char* kAdd = "Добавить";
inline constexpr const char* kRemove = "Удалить";
inline constexpr const char* kHostFilter = "Фильтрация Хоста";
inline constexpr const char* kHostHeading =
    "Показать Только  Подключения к и от указанного АДРЕСА IP:";
inline constexpr const char* kOk = "OK";

inline constexpr const char* kTooManyRanges = "Только 16 Фильтров можно использовать...";
inline constexpr const char* kPortsOutOfRange = "Правильные порты - от   1 до 65536";
inline constexpr const char* kRangeReversed = "Недопустимый диапазон(больше  < Меньше  )";
inline constexpr const char* kNoPort = "Введите правильный № или диапазон (напрм. 25-1024)";
inline constexpr const char* kNothingSelected = "Выберите правильный вход...";
inline constexpr const char* kHostFilterWithoutAddress =
    "Фильтрация хоста активна, Но правил-е IP количество не определено !    ";
}  // namespace filter_text

// A range's line in the list: "%d" for a single port, "%d до %d" otherwise.
std::string PortRangeLine(const PortRange& range);

// The pending range text from the range field's text: its first line, at most 63 characters.
std::string PendingRangeText(std::string_view fieldText);

// The host filter's address from the host field's text: the dotted-decimal address of its
// first line, kNoHostAddress when there is none or the line is shorter than 3 characters.
uint32_t HostFilterAddressOf(std::string_view fieldText);

// Whether the host field's text is a whole address yet: its first line written as four dotted
// parts that give an address. While typing, only such a text changes the filter; shorter
// forms ("127.1") still count when the dialog closes.
bool IsWholeAddress(std::string_view fieldText);

// Adds the range that `pendingText` denotes as the next entry; nullptr, or the warning that
// refuses it (nothing is stored then).
const char* AddPortRange(SettingsRecord& settings, std::string_view pendingText);

// Removes entry `selected` (-1: none selected); nullptr, or the warning that refuses it.
const char* RemovePortRange(SettingsRecord& settings, int selected);

// The warning that keeps the dialog open: host filtering on without an address. nullptr when
// the dialog may close.
const char* CloseWarning(const SettingsRecord& settings);

// A check box flag as the options store it: 1 where it was 0, 0 otherwise.
inline uint32_t Toggled(uint32_t flag) { return flag == 0 ? 1 : 0; }

// Text to number as the classic Windows StrToInt reads it: an optional sign, then leading
// decimal digits; 0 when there are none. Beyond the 32-bit range it stays at the limit.
int32_t StrToInt(std::string_view text);

// A dotted IPv4 address in network byte order by the classic BSD rules (1 to 4 parts, each
// decimal, octal with a leading 0 or hex with 0x; whitespace may end the address);
// 0xFFFFFFFF when the text is no address.
uint32_t InetAddr(std::string_view text);

}  // namespace tarvex

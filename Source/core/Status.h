#pragma once
// Status-bar messages, warnings and the fatal stop.

#include <string>

#include "core/Limits.h"
#include "core/Utf8.h"
#include "core/View.h"

namespace tarvex {

class Platform;

// Formats like printf and shows the text in a status field; cut at 511 bytes on a
// character boundary. Any thread.
void ShowStatus(View& view, int field, int icon, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Stops the refresh timer, shows the warning box, starts the timer again with `intervalMs`.
// A timer that cannot be started again is fatal ("Timers()").
void ShowWarning(View& view, Platform& platform, uint32_t intervalMs, const std::string& text);

// The stop box naming the failed step, the system text for `error`, the file title and
// the line; ends the process. `file` may be a path (__FILE__): only its title is shown.
[[noreturn]] void FatalError(View& view, Platform& platform, const char* what, int line,
                             const char* file, int error);

// "Ошибка %s" and "Процес %s\nФайл: %s\nЛиния %d", cut at 127 and 255 bytes.
std::string FatalCaption(const char* what);
std::string FatalBody(const std::string& systemText, const char* file, int line);
// Title of a source file: no directory, no extension.
std::string FileTitle(const char* path);

// Said in place of the system's text for an error that has none.
inline constexpr const char* kNoErrorText = "---Ошибка ???";

// The system text of an error, or kNoErrorText when there is none.
std::string LastErrorText(Platform& platform, int error);

}  // namespace tarvex

#include "core/Status.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/Platform.h"

namespace tarvex {

namespace {

constexpr std::size_t kWarningTextMax = 16383;
constexpr std::size_t kFatalCaptionMax = 127;
constexpr std::size_t kFatalBodyMax = 255;

// The timer restart after a warning is the refresh timer's own step, so a refusal is
// reported as that step's failure.
constexpr const char* kTimersStep = "Timers()";
constexpr const char* kTimersFile = "Supplement";

}  // namespace

void ShowStatus(View& view, int field, int icon, const char* format, ...) {
    char buffer[kStatusTextMax + 1];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);

    std::string text;
    if (length >= static_cast<int>(sizeof buffer)) {
        // Too long: format in full so the cut can see where the last character ends.
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<std::size_t>(length));
        CutUtf8(text, kStatusTextMax);
    } else if (length > 0) {
        text.assign(buffer, static_cast<std::size_t>(length));
    }
    va_end(again);

    view.SetStatus(field, icon, text);
}

void ShowWarning(View& view, Platform& platform, uint32_t intervalMs, const std::string& text) {
    std::string shown = text;
    CutUtf8(shown, kWarningTextMax);
    // No refresh tick may run while the box is up.
    view.StopRefreshTimer();
    view.ShowWarningBox(shown);
    if (!view.StartRefreshTimer(intervalMs)) {
        FatalError(view, platform, kTimersStep, fatal_line::kTimers, kTimersFile, 0);
    }
}

std::string FileTitle(const char* path) {
    std::string_view title(path);
    const auto slash = title.find_last_of("/\\");
    if (slash != std::string_view::npos) title.remove_prefix(slash + 1);
    const auto dot = title.rfind('.');
    if (dot != std::string_view::npos && dot > 0) title = title.substr(0, dot);
    return std::string(title);
}

std::string FatalCaption(const char* what) {
    std::string caption = "Ошибка ";
    caption += what;
    CutUtf8(caption, kFatalCaptionMax);
    return caption;
}

std::string FatalBody(const std::string& systemText, const char* file, int line) {
    std::string body = "Процес ";
    body += systemText;
    body += "\nФайл: ";
    body += FileTitle(file);
    body += "\nЛиния ";
    body += std::to_string(line);
    CutUtf8(body, kFatalBodyMax);
    return body;
}

void FatalError(View& view, Platform& platform, const char* what, int line, const char* file,
                int error) {
    const std::string systemText = platform.ErrorText(error);
    view.ShowFatalBox(FatalCaption(what), FatalBody(systemText, file, line));
    // The box ends the process; a view that came back must not let the program run on.
    std::abort();
}

std::string LastErrorText(Platform& platform, int error) {
    std::string text = platform.ErrorText(error);
    if (text.empty()) return kNoErrorText;
    CutUtf8(text, kErrorTextMax);
    return text;
}

}  // namespace tarvex

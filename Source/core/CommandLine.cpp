/*
 * Decides at start-up whether a graphical display is configured. A non-empty DISPLAY,
 * WAYLAND_DISPLAY or QT_QPA_PLATFORM, or a Qt platform option among the arguments, lets the
 * program go on; otherwise the message goes to the error stream and exit code 1 comes back.
 */
#include "core/CommandLine.h"

#include <string_view>

namespace tarvex {

namespace {

constexpr const char* kNoDisplay =
    "Tarvex needs a graphical display: set DISPLAY (X11) or WAYLAND_DISPLAY (Wayland), "
    "or choose a Qt platform with QT_QPA_PLATFORM.\n";

// A variable set to the empty string counts as unset.
bool IsSet(const EnvironmentLookup& environment, const char* name) {
    const std::optional<std::string> value = environment(name);
    return value && !value->empty();
}

// Qt also takes its platform from the command line: "-platform <name>".
bool NamesQtPlatform(std::span<const char* const> args) {
    // Stops one short of the end so args[i + 1] exists; a trailing option with no name, or an
    // empty name, does not count.
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        const std::string_view text(args[i]);
        if ((text == "-platform" || text == "--platform") && args[i + 1][0] != '\0') return true;
    }
    return false;
}

}  // namespace

std::optional<int> CheckDisplay(std::span<const char* const> args,
                                const EnvironmentLookup& environment, std::ostream& err) {
    const bool display = IsSet(environment, "DISPLAY") || IsSet(environment, "WAYLAND_DISPLAY") ||
                         IsSet(environment, "QT_QPA_PLATFORM") || NamesQtPlatform(args);
    if (display) return std::nullopt;
    err << kNoDisplay;
    return 1;
}

}  // namespace tarvex

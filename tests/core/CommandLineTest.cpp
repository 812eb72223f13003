/*
 * Checks CheckDisplay against a table of argument lists and environments. Each case gets a lookup
 * over its own map and a string stream, and the test compares the returned exit code (nullopt when
 * the window may start) and the text written to the stream.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <vector>

#include "core/CommandLine.h"

namespace tarvex {
namespace {

TEST(CommandLineTest, TheWindowNeedsADisplay) {
    constexpr const char* kNoDisplay =
        "Tarvex needs a graphical display: set DISPLAY (X11) or WAYLAND_DISPLAY (Wayland), or "
        "choose a Qt platform with QT_QPA_PLATFORM.\n";
    // The last case shows that "-platform" counts only with a platform name after it; on its own
    // it fails just as having no display does.
    const struct {
        const char* what;
        std::vector<const char*> args;
        std::map<std::string, std::string> environment;
        std::optional<int> code;  // nullopt: the window starts
        const char* err;
    } cases[] = {
        {"no display", {}, {}, 1, kNoDisplay},
        {"empty variables are not a display",
         {},
         {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}},
         1,
         kNoDisplay},
        {"X11", {}, {{"DISPLAY", ":0"}}, std::nullopt, ""},
        {"Wayland", {}, {{"WAYLAND_DISPLAY", "wayland-0"}}, std::nullopt, ""},
        {"a Qt platform", {}, {{"QT_QPA_PLATFORM", "offscreen"}}, std::nullopt, ""},
        {"a Qt platform on the command line", {"-platform", "offscreen"}, {}, std::nullopt, ""},
        {"-platform without its name", {"-platform"}, {}, 1, kNoDisplay},
    };
    for (const auto& c : cases) {
        // The lookup answers only from the case's map, so a name the case leaves out reads as
        // unset. A name mapped to "" is present but empty, and the second case expects that to
        // count as no display as well.
        const EnvironmentLookup lookup = [&c](const char* name) -> std::optional<std::string> {
            const auto found = c.environment.find(name);
            if (found == c.environment.end()) return std::nullopt;
            return found->second;
        };
        std::ostringstream err;
        EXPECT_EQ(CheckDisplay(c.args, lookup, err), c.code) << c.what;
        EXPECT_EQ(err.str(), c.err) << c.what;
    }
}

}  // namespace
}  // namespace tarvex

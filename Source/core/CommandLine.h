#pragma once
// Before any window exists: the program needs a graphical display, and says so when it has none.

#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>

namespace tarvex {

// The value of an environment variable, or nullopt when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// Says on `err` that there is no display and returns the exit code then; nullopt: go on and
// start the window. `args` are the program's arguments after its name (Qt reads -platform).
std::optional<int> CheckDisplay(std::span<const char* const> args,
                                const EnvironmentLookup& environment, std::ostream& err);

}  // namespace tarvex

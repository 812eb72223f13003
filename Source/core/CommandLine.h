#pragma once
// What the command line asks for before any window exists: the version, the usage, or the
// program itself, which needs a graphical display.

#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>

namespace tarvex {

// The value of an environment variable, or nullopt when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// Answers --version and --help on `out`, and a missing display on `err`; returns the exit code
// then. nullopt: go on and start the window. `args` are the program's arguments after its name.
std::optional<int> HandleCommandLine(std::span<const char* const> args,
                                     const EnvironmentLookup& environment, std::ostream& out,
                                     std::ostream& err);

}  // namespace tarvex

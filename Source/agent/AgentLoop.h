#pragma once
// The headless agent: no display, no window, no listening socket. It reads the connection
// tables every interval and writes one JSON line per refresh on standard output, until a stop
// signal, the reader of its output going, or the end of its input.

#include <string>
#include <vector>

namespace tarvex {

// `args`: the command line after the program's name, "--agent" taken out. The exit code.
int RunAgent(const std::vector<std::string>& args);

}  // namespace tarvex

#pragma once
// The headless agent: no display, no window, no listening socket. It reads the connection
// tables every interval and writes one JSON line per refresh on standard output, until a stop
// signal, the reader of its output going (exit code 0), the end of its input, or a failed write
// of its output (said on standard error, exit code 1).

#include <string>
#include <vector>

namespace tarvex {

// `args`: the command line after the program's name, "--agent" taken out. `outputClosed`:
// descriptor 1 was closed when the program started (it holds /dev/null since). The exit code.
int RunAgent(const std::vector<std::string>& args, bool outputClosed);

}  // namespace tarvex

#pragma once
// Runs a program as a child process and reads its output to the end.

#include <string>
#include <vector>

namespace tarvex::bench {

// Spawns argv[0] (searched in PATH) with its standard output on a pipe, reads and discards
// everything it writes, and waits for it. Returns its exit status; throws std::runtime_error
// when it cannot be started.
int RunDiscardingOutput(const std::vector<std::string>& argv);

}  // namespace tarvex::bench

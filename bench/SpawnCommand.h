#pragma once
// Runs a program as a child process and reads its output to the end.

#include <string>
#include <vector>

namespace tarvex::bench {

struct ChildOutcome {
    int status = 0;         // as waitpid gives it
    double cpuSeconds = 0;  // the child's user and system time
};

// Spawns argv[0] (searched in PATH) with its standard output on a pipe, reads and discards
// everything it writes, and waits for it. Throws std::runtime_error when it cannot be started.
ChildOutcome RunDiscardingOutput(const std::vector<std::string>& argv);

}  // namespace tarvex::bench

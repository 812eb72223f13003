#pragma once
// The real program, run for a while with its event-loop lag probe on: how late its UI thread
// answered, second by second.

#include <chrono>
#include <string>
#include <vector>

namespace tarvex::bench {

struct ProgramLag {
    std::vector<long> worstUsPerSecond;  // as the program wrote them
    long worstUs = -1;                   // over the seconds measured (the first ones skipped)
    long worstBusyUs = -1;               // the UI thread's longest stretch of its own CPU time
    double cpuSeconds = 0;               // the program's user and system time
    int exitStatus = -1;                 // as waitpid gives it
};

// Starts `program` offscreen with a configuration and runtime folder of its own, lets it run
// for `length`, ends it with SIGTERM and reads its lag report. The first `settle` seconds
// (start-up: window, first read) are left out of `worstUs`. Throws std::runtime_error when it
// cannot be started or writes no report.
ProgramLag RunProgram(const std::string& program, std::chrono::seconds length,
                      std::chrono::seconds settle);

}  // namespace tarvex::bench

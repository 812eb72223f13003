#pragma once
// The table of medians per size and the targets, met or not.

#include <ostream>
#include <string>
#include <vector>

#include "LookupStress.h"
#include "Results.h"

namespace tarvex::bench {

struct Targets {
    double tickPerDump = 1.2;
    double rebuildPerSs = 0.7;
    double extendedTickPerTick = 1.3;  // at most 30 % more with the extended view on
    double mbPerThousandRows = 0.11;
    double stableReadPerSsCpu = 0.35;  // judged at the largest size
    double worstLagMs = 16;
};

struct RunContext {
    unsigned cpus = 0;
    std::string cpuModel;
    bool ownNamespace = false;
    std::string loadBefore;  // load average before and after the run
    std::string loadAfter;
    // The lookup stress run, when there was a name server of our own that never answers.
    bool stressRan = false;
    LookupStressOptions stressOptions;
    LookupStressFigures stress;
    std::string stressSkipped;  // why it did not run
};

void PrintSummary(std::ostream& out, const std::vector<SizeResult>& results,
                  const RunContext& context, const Targets& targets = {});

}  // namespace tarvex::bench

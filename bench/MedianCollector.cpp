/*
 * Keeps each benchmark's median real time, the median of its cpu counter and any error message,
 * then hands every run on to the console reporter so the printout is unchanged.
 */
#include "MedianCollector.h"

namespace tarvex::bench {

void MedianCollector::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        const std::string& name = run.run_name.function_name;
        if (run.error_occurred) {
            errors_[name] = run.error_message;
            continue;
        }
        if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
            const double perUnit = benchmark::GetTimeUnitMultiplier(run.time_unit);
            // Real time comes in the run's unit, and dividing by its multiplier gives seconds: 2.5
            // in milliseconds is 2.5/1e3 s, and times 1e6 that is 2500 µs.
            medians_[name] = run.GetAdjustedRealTime() / perUnit * 1e6;
            if (const auto cpu = run.counters.find(kCpuCounter); cpu != run.counters.end()) {
                cpuMedians_[name] = cpu->second.value;
            }
        }
    }
    ConsoleReporter::ReportRuns(runs);
}

double MedianCollector::MedianUs(const std::string& name) const {
    const auto found = medians_.find(name);
    return found == medians_.end() ? -1.0 : found->second;
}

double MedianCollector::MedianCpuUs(const std::string& name) const {
    const auto found = cpuMedians_.find(name);
    return found == cpuMedians_.end() ? -1.0 : found->second;
}

}  // namespace tarvex::bench

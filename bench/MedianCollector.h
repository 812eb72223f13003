#pragma once
// Prints the runs as usual and keeps the median of each benchmark for the summary: its
// real time and its "cpu_us" counter.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace tarvex::bench {

// CPU microseconds of one timed call, set by each benchmark.
inline constexpr const char* kCpuCounter = "cpu_us";

class MedianCollector : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override;

    // Median real time in microseconds of the benchmark registered as `name`; negative
    // when it did not run or failed.
    double MedianUs(const std::string& name) const;
    double MedianCpuUs(const std::string& name) const;
    // Error messages of failed benchmarks, by name.
    const std::map<std::string, std::string>& Errors() const { return errors_; }

  private:
    std::map<std::string, double> medians_;
    std::map<std::string, double> cpuMedians_;
    std::map<std::string, std::string> errors_;
};

}  // namespace tarvex::bench

#pragma once
// Facts about this process and the machine, for the report.

#include <string>

namespace tarvex::bench {

// VmRSS of this process in kB, after handing freed heap pages back to the system so that
// only memory still in use counts; -1 when /proc cannot tell.
long ResidentKbInUse();

// Threads of this process whose name is `name` (as /proc/self/task/*/comm gives it).
int ThreadsNamed(const std::string& name);

// The first three fields of /proc/loadavg, or "unknown": a busy machine skews the figures.
std::string LoadAverage();

// "model name" of the first processor in /proc/cpuinfo, or "unknown".
std::string CpuModel();

}  // namespace tarvex::bench

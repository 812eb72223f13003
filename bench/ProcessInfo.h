#pragma once
// Facts about this process and the machine, for the report.

#include <string>

namespace tarvex::bench {

// VmRSS of this process in kB, after handing freed heap pages back to the system so that
// only memory still in use counts; -1 when /proc cannot tell.
long ResidentKbInUse();

// "model name" of the first processor in /proc/cpuinfo, or "unknown".
std::string CpuModel();

}  // namespace tarvex::bench

#pragma once
// One refresh of each statistics dialog, timed against the real kernel: the interface dialog
// with a namespace full of interfaces, and a protocol page.

#include <ostream>
#include <string>

namespace tarvex::bench {

struct StatisticsResult {
    int interfaces = 0;          // listed while measuring
    bool ownInterfaces = false;  // made by the benchmark in its own namespace
    int repetitions = 0;
    double listUs = -1;  // the interface list, as at opening
    double listCpuUs = -1;
    double interfaceUs = -1;  // one interface refresh: the record and its value texts
    double interfaceCpuUs = -1;
    double protocolUs = -1;  // one protocol page refresh (UDP): the counters and their texts
    double protocolCpuUs = -1;
};

// With `ownNamespace` it first makes `veths` veth pairs (twice as many interfaces), each
// with an address and up, so routes and addresses are as many as on a busy machine.
// Throws std::runtime_error when the interfaces cannot be made or read.
StatisticsResult RunStatistics(bool ownNamespace, int veths, int repetitions);

// The figures, with the verdict on reading on the user-interface thread.
void PrintStatistics(std::ostream& out, const StatisticsResult& result);

}  // namespace tarvex::bench

#pragma once
// One benchmark run at one size: children hold the sockets, then every measurement runs
// against the real kernel tables, the real core and the real list model.

#include <string>

#include "MedianCollector.h"
#include "Results.h"

namespace tarvex::bench {

struct SizeRunOptions {
    int sockets = 1000;
    int repetitions = 15;
    int lagSeconds = 60;  // each of the program's runs, stable and under churn; 0: none
    std::string program;  // the program whose lag is measured
};

// Throws std::runtime_error when the sockets cannot be set up or a table cannot be read.
SizeResult RunAtSize(const SizeRunOptions& options, MedianCollector& collector);

}  // namespace tarvex::bench

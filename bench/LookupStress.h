#pragma once
// Reverse lookups under load: connections to thousands of distinct loopback addresses, held by
// child processes, listed again and again while every lookup waits for a name server that
// never answers. What the pool's threads, its queue and the process's memory did.

#include <cstddef>

namespace tarvex::bench {

struct LookupStressOptions {
    int connections = 5000;
    int rebuilds = 60;
};

struct LookupStressFigures {
    int rows = 0;                   // rows of the last rebuild
    int rebuilds = 0;               // rebuilds done
    int poolThreads = 0;            // the pool's size
    int mostThreads = 0;            // the most lookup threads seen after any rebuild
    std::size_t queueBound = 0;     // the most the queue may hold (user's reserve included)
    std::size_t peakQueued = 0;     // the most it held
    std::size_t inFlightAtEnd = 0;  // lookups inside the resolver when the rebuilds were done
    int sameAddressAtOnce = 0;      // times an address was being resolved twice at once
    long rssFirstKb = -1;           // after the first rebuild
    long rssPeakKb = -1;            // the most after any rebuild
    long rssLastKb = -1;            // after the last rebuild
    double slowestRebuildMs = 0;    // wall time of the slowest rebuild
};

// Needs a name server address where nothing answers (the resolver sandbox's); throws
// std::runtime_error when the sockets cannot be set up.
LookupStressFigures RunLookupStress(const LookupStressOptions& options);

}  // namespace tarvex::bench

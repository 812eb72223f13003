/*
 * Prints the benchmark's final report from the per-size results and the run context. PrintSummary
 * calls the section printers in a fixed order. First come two median tables, printed by one
 * function that a member pointer points at either set of medians. Then come host-name timings and
 * lookup stress, then target lines that turn two medians into a ratio and compare it with a limit
 * from Targets. Last come the extended-view, agent and event-loop lag sections. Timings arrive in
 * microseconds, with a negative meaning not measured; printers divide by 1000 for milliseconds and
 * show a dash, "not measured", or skip the size.
 */
#include "Summary.h"

#include <cstdarg>
#include <cstdio>

namespace tarvex::bench {

namespace {

// The format attribute lets the compiler check each call's arguments against its printf format.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char* format, ...) {
    // Text beyond 255 characters is cut off by vsnprintf, which always ends the buffer with a
    // terminating zero.
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// A negative figure prints as a dash; 1500 µs prints as "    1.500".
std::string Ms(double us) { return us < 0 ? "      -" : Format("%9.3f", us / 1000.0); }

// Negative when either figure is missing.
double Ratio(double numerator, double denominator) {
    // A zero denominator also yields -1, so no division by zero reaches the report; 3000 over 1500
    // gives 2.0.
    if (numerator < 0 || denominator <= 0) return -1;
    return numerator / denominator;
}

// The growth from the empty state to the listed state in MB, scaled to 1000 rows: 2048 kB more for
// 4000 rows gives 2 / 4 = 0.5.
double MbPerThousandRows(const SizeResult& r) {
    if (r.rssEmptyKb < 0 || r.rssListedKb < 0 || r.memoryRows <= 0) return -1;
    return (r.rssListedKb - r.rssEmptyKb) / 1024.0 / (r.memoryRows / 1000.0);
}

// The limit is inclusive: 0.5 against a limit of 0.5 prints "0.500 met".
std::string Verdict(double value, double limit) {
    if (value < 0) return "not measured";
    return Format("%.3f %s", value, value <= limit ? "met" : "NOT MET");
}

using MedianArray = std::array<double, kMeasureCount> SizeResult::*;

// medians is a member pointer, so the same body prints either medianUs or medianCpuUs of each
// result. The two header lines name the columns that each row below fills in the same order.
void PrintMedians(std::ostream& out, const std::vector<SizeResult>& results, const char* title,
                  MedianArray medians) {
    out << Format("%-29s", title)
        << "netlink    /proc                        ss -tan |   (rebuild parts)    | stable\n"
        << " sockets (tcp+udp)    rows      dump     read      tick   rebuild     child"
           " |     count show rows |   read | runs\n";
    for (const SizeResult& r : results) {
        const auto& m = r.*medians;
        // The socket total comes first, then its TCP and UDP parts, then the rows listed.
        out << Format("%8d (%5d+%4d) %7d", r.Sockets(), r.tcpSockets, r.udpSockets, r.rows)
            << Ms(m[kNetlinkDump]) << Ms(m[kProcRead]) << Ms(m[kTick]) << Ms(m[kRebuild])
            << Ms(m[kSsTan]) << " |" << Ms(m[kCount]) << Ms(m[kShowRows]) << " |"
            << Ms(m[kStableRead]) << Format(" | %4d", r.repetitions);
        // Shown only when some tick rebuilt and had to be taken again.
        if (r.tickRetries > 0) out << Format("  (%d ticks rebuilt, taken again)", r.tickRetries);
        out << '\n';
    }
}

// The agent's refresh beside the window's: the agent reads and lists everything and writes its
// change line each refresh; the window probes on a quiet tick and rebuilds when the table moved.
void PrintAgentCost(std::ostream& out, const std::vector<SizeResult>& results) {
    out << "agent refresh beside the window's (CPU ms per refresh; wall in brackets):\n";
    for (const SizeResult& r : results) {
        // A size whose agent refresh has no positive CPU median prints nothing here.
        if (r.medianCpuUs[kAgentRefresh] <= 0) continue;
        // Formats one measure as CPU ms with wall ms in brackets: 3200 µs and 4100 µs give "3.20
        // (4.10)".
        const auto both = [&r](Measure m) {
            return Format("%.2f (%.2f)", r.medianCpuUs[m] / 1000, r.medianUs[m] / 1000);
        };
        out << Format(
            "  %d sockets: agent %s, agent --ipv6 --process %s; window quiet tick %s, "
            "extended tick %s, rebuild %s\n",
            r.Sockets(), both(kAgentRefresh).c_str(), both(kAgentRefreshProcess).c_str(),
            both(kTick).c_str(), both(kTickExtended).c_str(), both(kRebuild).c_str());
    }
}

// What the extended view adds to a quiet tick: its own dump, the IPv6 sockets, the process map
// kept up to date, and the counters of the rows on screen; sorted by a counter, every row's.
void PrintExtendedCost(std::ostream& out, const std::vector<SizeResult>& results) {
    out << "extended view, quiet tick (wall / CPU, ms):\n";
    for (const SizeResult& r : results) {
        const double off = r.medianUs[kTick];
        const double on = r.medianUs[kTickExtended];
        // A missing or zero median on either side skips the size, which also keeps off from being
        // a zero divisor below. off 2000 µs and on 2500 µs print extra 0.50 ms (+25 %).
        if (off <= 0 || on <= 0) continue;
        out << Format(
            "  %d sockets: off %.2f / %.2f, on %.2f / %.2f, extra %.2f ms per tick (%+.0f %%)\n",
            r.Sockets(), off / 1000, r.medianCpuUs[kTick] / 1000, on / 1000,
            r.medianCpuUs[kTickExtended] / 1000, (on - off) / 1000, 100.0 * (on - off) / off);
        const double all = r.medianUs[kTickExtendedAll];
        // The sorted line is printed only when that measure exists. Its percentage is also taken
        // against the plain quiet tick.
        if (all <= 0) continue;
        out << Format(
            "    sorted by a counter (every row's): %.2f / %.2f (%+.0f %%); every listed row's "
            "counters asked alone: %.2f ms\n",
            all / 1000, r.medianCpuUs[kTickExtendedAll] / 1000, 100.0 * (all - off) / off,
            r.medianUs[kCountersListed] / 1000);
    }
}

// Judged on wall time; the CPU-time ratio beside it shows how much of a miss is waiting.
void PrintRatioTarget(std::ostream& out, const std::vector<SizeResult>& results, const char* label,
                      Measure top, Measure bottom, double limit) {
    out << Format("  %-28s <= %.1f:", label, limit);
    for (const SizeResult& r : results) {
        // Each size gets its wall verdict and then the bare CPU ratio, which prints -1.00 when
        // either CPU median is missing.
        out << Format("   %d sockets: ", r.Sockets())
            << Verdict(Ratio(r.medianUs[top], r.medianUs[bottom]), limit)
            << Format(" (CPU %.2f)", Ratio(r.medianCpuUs[top], r.medianCpuUs[bottom]));
    }
    out << '\n';
}

// Judged at the largest size; smaller sizes are shown for comparison.
void PrintMemoryTarget(std::ostream& out, const std::vector<SizeResult>& results, double limit) {
    out << Format("  %-28s <= %.2f MB:", "resident memory / 1000 rows", limit);
    for (const SizeResult& r : results) {
        // Shows the raw growth in kB beside the verdict on the per-thousand-rows figure.
        out << Format("   %d rows: +%ld kB, ", r.memoryRows, r.rssListedKb - r.rssEmptyKb)
            << Verdict(MbPerThousandRows(r), limit);
    }
    out << '\n';
}

std::string LagText(const LagResult& lag) {
    // A run without a figure gets a padded dash in place of its four numbers.
    if (lag.worstUs < 0) return "                          -  ";
    // The trailing space or "!" gives both outcomes the same width.
    return Format("%7.1f (%5.1f, %5.1f) %5.1f", lag.worstUs / 1000.0, lag.worstBusyUs / 1000.0,
                  lag.waitInWorstUs / 1000.0, lag.bareTimerWorstUs / 1000.0) +
           (lag.exitedCleanly ? " " : "!");
}

// The real program's UI thread: the worst lateness of its event loop over each run.
void PrintLag(std::ostream& out, const std::vector<SizeResult>& results, double limit) {
    out << "event-loop lag of the program: worst UI-thread delay in ms (in brackets: the longest\n"
           "stretch of the UI thread's own CPU time, what the program kept it busy with; then how\n"
           "much of the worst delay it spent waiting for a CPU; after them the worst delay of a\n"
           "bare timer of the benchmark over the same run, what the machine alone does to a "
           "thread\n"
           "that only sleeps and wakes); ! = did not exit with 0\n"
        << " sockets                        stable                         churn  run (s)  "
           "program CPU s stable/churn\n";
    // met and busyMet start true and only a measured run can clear them. measured decides whether
    // "not measured" is printed instead, when no run had a figure.
    bool measured = false;
    bool met = true;
    bool busyMet = true;
    for (const SizeResult& r : results) {
        out << Format("%8d", r.Sockets()) << LagText(r.lagStable) << LagText(r.lagChurn)
            << Format(" %8d", r.lagStable.seconds)
            << Format("  %6.2f / %6.2f\n", r.lagStable.cpuSeconds, r.lagChurn.cpuSeconds);
        // Both the stable run and the churn run of each size count toward the two verdicts.
        for (const LagResult* lag : {&r.lagStable, &r.lagChurn}) {
            if (lag->worstUs < 0) continue;
            measured = true;
            // The limit is in ms and the figures are in µs: with a limit of 50, a worst delay of
            // 62000 µs fails.
            met = met && lag->worstUs <= limit * 1000;
            busyMet = busyMet && lag->worstBusyUs <= limit * 1000;
        }
    }
    out << Format("  %-28s <= %.0f ms: ", "worst UI-thread delay", limit)
        << (measured ? (met ? "met" : "NOT MET") : "not measured") << '\n';
    out << Format("  %-28s <= %.0f ms: ", "longest UI-thread busy stretch", limit)
        << (measured ? (busyMet ? "met" : "NOT MET") : "not measured") << '\n';
}

// CPU time of the reader's work for one refresh that does not rebuild, against `ss -tan`.
void PrintStableReadTarget(std::ostream& out, const std::vector<SizeResult>& results,
                           double limit) {
    out << Format("  %-28s <= %.2f at the largest size:", "CPU stable read / ss -tan", limit);
    for (const SizeResult& r : results) {
        const double ratio = Ratio(r.medianCpuUs[kStableRead], r.medianCpuUs[kSsTan]);
        out << Format("   %d sockets: %.2f", r.Sockets(), ratio);
    }
    // The verdict comes from results.back() only; the sizes before it print just their ratio.
    if (!results.empty()) {
        const SizeResult& last = results.back();
        out << "  -> "
            << Verdict(Ratio(last.medianCpuUs[kStableRead], last.medianCpuUs[kSsTan]), limit);
    }
    out << '\n';
}

void PrintNames(std::ostream& out, const std::vector<SizeResult>& results) {
    out << "host names, medians in ms: rebuild with every name cached (remote 127.0.0.1) and with\n"
           "none cached (every connection between addresses of its own), each with its dump\n"
           " sockets    rows    dump  rebuild |   rows    dump  rebuild (none cached)\n";
    for (const SizeResult& r : results) {
        const auto& m = r.medianUs;
        // The left half uses the dump and rebuild medians of the ordinary run, the right half
        // those of the runs between distinct addresses.
        out << Format("%8d %7d", r.Sockets(), r.rows) << Ms(m[kNetlinkDump]) << Ms(m[kRebuild])
            << Format(" | %6d", r.uncachedRows) << Ms(m[kDumpDistinct]) << Ms(m[kRebuildUncached])
            << '\n';
    }
}

void PrintStress(std::ostream& out, const RunContext& context) {
    // A skipped stress run prints only its reason and returns.
    if (!context.stressRan) {
        out << "lookup stress: not run (" << context.stressSkipped << ")\n";
        return;
    }
    const LookupStressFigures& f = context.stress;
    out << Format(
               "lookup stress: %d connections to distinct loopback addresses, %d rebuilds of "
               "%d rows, every lookup waiting for a name server that never answers\n",
               context.stressOptions.connections, f.rebuilds, f.rows)
        << Format("  lookup threads: at most %d (pool size %d)\n", f.mostThreads, f.poolThreads)
        << Format("  queue: peak %zu (bound %zu), %zu lookups inside the resolver at the end\n",
                  f.peakQueued, f.queueBound, f.inFlightAtEnd)
        << Format("  same address resolved twice at once: %d\n", f.sameAddressAtOnce)
        << Format(
               "  resident memory: %ld kB after the first rebuild, peak %ld kB, %ld kB after "
               "the last\n",
               f.rssFirstKb, f.rssPeakKb, f.rssLastKb)
        << Format("  slowest rebuild: %.1f ms\n", f.slowestRebuildMs);
}

}  // namespace

void PrintSummary(std::ostream& out, const std::vector<SizeResult>& results,
                  const RunContext& context, const Targets& targets) {
    out << "\nTarvex benchmark\n"
        << Format("machine: %u CPUs, %s; load average %s before, %s after\n", context.cpus,
                  context.cpuModel.c_str(), context.loadBefore.c_str(), context.loadAfter.c_str())
        << (context.ownNamespace ? "tables: the benchmark's own network namespace\n"
                                 : "tables: the machine's network namespace (others' sockets "
                                   "included)\n");
    PrintMedians(out, results, "wall time, medians in ms", &SizeResult::medianUs);
    PrintMedians(out, results, "CPU time, medians in ms", &SizeResult::medianCpuUs);
    // Guarded because back() needs at least one result.
    if (!results.empty()) {
        out << Format("rows listed: %d at %d sockets\n", results.back().rows,
                      results.back().Sockets());
    }
    PrintNames(out, results);
    PrintStress(out, context);
    out << "targets:\n";
    PrintRatioTarget(out, results, "tick / netlink dump", kTick, kNetlinkDump, targets.tickPerDump);
    PrintRatioTarget(out, results, "rebuild / ss -tan", kRebuild, kSsTan, targets.rebuildPerSs);
    // Both host-name target lines reuse the tickPerDump limit.
    PrintRatioTarget(out, results, "rebuild, names cached / dump", kRebuild, kNetlinkDump,
                     targets.tickPerDump);
    PrintRatioTarget(out, results, "rebuild, none cached / dump", kRebuildUncached, kDumpDistinct,
                     targets.tickPerDump);
    PrintStableReadTarget(out, results, targets.stableReadPerSsCpu);
    PrintMemoryTarget(out, results, targets.mbPerThousandRows);
    PrintExtendedCost(out, results);
    PrintAgentCost(out, results);
    PrintRatioTarget(out, results, "extended tick / tick", kTickExtended, kTick,
                     targets.extendedTickPerTick);
    PrintLag(out, results, targets.worstLagMs);
}

}  // namespace tarvex::bench

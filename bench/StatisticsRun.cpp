/*
 * Times the reads behind the statistics dialogs against the live kernel and judges them against a
 * budget for the user-interface thread. RunStatistics may first fill the namespace with veth
 * interfaces through one ip batch. It then hands each of three reads to Time, which makes a
 * warm-up call and keeps the median wall time and the median thread CPU time. PrintStatistics
 * shows the figures in milliseconds and judges only the two refreshes.
 */
#include "StatisticsRun.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <vector>

#include "SpawnCommand.h"
#include "core/Commands.h"
#include "core/InterfaceStatistics.h"
#include "core/ProtocolStatistics.h"
#include "platform/linux/LinuxPlatform.h"

namespace tarvex::bench {

namespace {

// A refresh read on the user-interface thread once a second must stay well below this.
constexpr double kUiBudgetUs = 1000.0;
// The refresh limit is a quarter of the budget: 1000 × 0.25 = 250 µs.
constexpr double kWellUnder = 0.25;

// Counts CPU time of the calling thread only, in microseconds, so work done by other threads is
// left out.
double ThreadCpuUs() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// Takes the vector by value, so sorting leaves the caller's copy alone. An even count gives the
// upper of the two middle values (4 values → index 2). No values give -1, which the report shows
// as not measured.
double Median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Median wall and CPU microseconds of `repetitions` calls, after one warm-up call.
void Time(const std::function<void()>& operation, int repetitions, double& wallUs, double& cpuUs) {
    // The warm-up result is discarded. An exception from any call leaves wallUs and cpuUs as they
    // were.
    operation();
    std::vector<double> walls;
    std::vector<double> cpus;
    for (int i = 0; i < repetitions; ++i) {
        const double cpuStart = ThreadCpuUs();
        const auto start = std::chrono::steady_clock::now();
        operation();
        const auto end = std::chrono::steady_clock::now();
        cpus.push_back(ThreadCpuUs() - cpuStart);
        walls.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    wallUs = Median(walls);
    cpuUs = Median(cpus);
}

void MakeInterfaces(int veths) {
    // The process id in the name keeps two concurrent runs from sharing a batch file.
    const std::string batch = "/tmp/tarvex-bench-links-" + std::to_string(::getpid());
    {
        std::ofstream out(batch);
        for (int i = 0; i < veths; ++i) {
            out << "link add tsa" << i << " type veth peer name tsb" << i << "\n"
                << "addr add 10.77." << i % 250 << "." << 1 + i / 250 << "/24 dev tsa" << i << "\n"
                << "link set tsa" << i << " up\n"
                << "link set tsb" << i << " up\n";
        }
        out << "route add default via 10.77.0.254 dev tsa0\n";
    }
    const ChildOutcome outcome = RunDiscardingOutput({"ip", "-batch", batch});
    // The batch file is removed before the status is checked, so it is gone whether or not ip
    // succeeded.
    std::remove(batch.c_str());
    if (outcome.status != 0) throw std::runtime_error("ip -batch could not make the interfaces");
}

// A negative figure means the timing never ran. Anything up to 250 µs is met, so 180 µs is met and
// 300 µs is not.
std::string Verdict(double us) {
    if (us < 0) return "not measured";
    char text[64];
    std::snprintf(text, sizeof text, "%s", us <= kUiBudgetUs * kWellUnder ? "met" : "NOT MET");
    return text;
}

}  // namespace

StatisticsResult RunStatistics(bool ownNamespace, int veths, int repetitions) {
    StatisticsResult result;
    result.repetitions = repetitions;
    if (ownNamespace) {
        MakeInterfaces(veths);
        result.ownInterfaces = true;
    }
    LinuxPlatform platform;
    const auto list = platform.ReadAdapterList();
    if (!list || list->empty()) throw std::runtime_error("the interface list cannot be read");
    result.interfaces = static_cast<int>(list->size());
    const uint32_t shown = list->back().index;  // what the dialog shows at opening

    Time(
        [&] {
            if (!platform.ReadAdapterList()) throw std::runtime_error("interface list failed");
        },
        repetitions, result.listUs, result.listCpuUs);
    Time(
        [&] {
            const auto record = platform.ReadAdapter(shown);
            if (!record) throw std::runtime_error("interface record failed");
            const InterfaceValues values = InterfaceValueTexts(*record);
            if (values.empty()) throw std::runtime_error("no texts");
        },
        repetitions, result.interfaceUs, result.interfaceCpuUs);
    Time(
        [&] {
            const StatisticsValues values = ReadStatisticsValues(cmd::UdpStats, platform);
            if (!values[0] || values[0]->empty()) throw std::runtime_error("UDP counters failed");
        },
        repetitions, result.protocolUs, result.protocolCpuUs);
    return result;
}

void PrintStatistics(std::ostream& out, const StatisticsResult& r) {
    char line[256];
    std::snprintf(line, sizeof line, "statistics dialogs, medians of %d in ms (%d interfaces%s):\n",
                  r.repetitions, r.interfaces,
                  r.ownInterfaces ? ", made by the benchmark" : ", the machine's");
    out << line;
    std::snprintf(line, sizeof line,
                  "  interface list %9.3f (CPU %.3f) | interface refresh %9.3f (CPU %.3f) | "
                  "protocol page refresh %9.3f (CPU %.3f)\n",
                  r.listUs / 1000, r.listCpuUs / 1000, r.interfaceUs / 1000,
                  r.interfaceCpuUs / 1000, r.protocolUs / 1000, r.protocolCpuUs / 1000);
    out << line;
    std::snprintf(line, sizeof line,
                  "  refresh on the UI thread, <= %.2f ms each:", kUiBudgetUs * kWellUnder / 1000);
    out << line << " interface " << Verdict(r.interfaceUs) << ", protocol page "
        << Verdict(r.protocolUs) << '\n';
}

}  // namespace tarvex::bench

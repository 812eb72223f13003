// Times the connection list at real loopback socket tables of several sizes, runs the program
// itself there (stable and under churn) for its event-loop lag, and checks the results against
// the targets. Usage: tarvex_bench [--quick] [--sizes=N,M] [--repetitions=N] [--lag-seconds=N]
// [--host-netns] [--benchmark_* flags]
#include <QApplication>
#include <algorithm>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LookupStress.h"
#include "MedianCollector.h"
#include "NetworkNamespace.h"
#include "ProcessInfo.h"
#include "ResolverSandbox.h"
#include "SizeRun.h"
#include "StatisticsRun.h"
#include "Summary.h"

namespace {

using namespace tarvex::bench;

// 100 veth pairs: 200 interfaces (and loopback) for the statistics dialogs.
constexpr int kStatisticsVeths = 100;

struct Options {
    std::vector<int> sizes{1000, 20000, 100000};
    int repetitions = 0;  // 0: by size
    int lagSeconds = 60;
    bool hostNamespace = false;
    bool help = false;
    LookupStressOptions stress;
};

// Fewer repetitions where one call takes tens of milliseconds.
int RepetitionsFor(int sockets, const Options& options) {
    if (options.repetitions > 0) return options.repetitions;
    return sockets > 5000 ? 15 : 25;
}

std::vector<int> ParseSizes(const std::string& text) {
    std::vector<int> sizes;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        const int size = std::stoi(item);
        if (size < 4) throw std::invalid_argument("size below 4: " + item);
        sizes.push_back(size);
    }
    return sizes;
}

// Takes out the flags of our own and leaves Google Benchmark's (and Qt's) in argv.
Options TakeOwnOptions(int& argc, char** argv) {
    Options options;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quick") {
            options.sizes = {200, 2000};
            options.repetitions = 3;
            options.lagSeconds = 2;
            options.stress = {500, 10};
        } else if (arg.rfind("--sizes=", 0) == 0) {
            options.sizes = ParseSizes(arg.substr(8));
        } else if (arg.rfind("--repetitions=", 0) == 0) {
            options.repetitions = std::stoi(arg.substr(14));
        } else if (arg.rfind("--lag-seconds=", 0) == 0) {
            options.lagSeconds = std::stoi(arg.substr(14));
        } else if (arg == "--host-netns") {
            options.hostNamespace = true;
        } else if (arg == "--help") {
            options.help = true;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    return options;
}

// Repetitions of the measurements run in random interleaved order, so a burst of load from
// elsewhere on the machine spreads over all of them instead of spoiling one; an explicit
// flag of the user's wins.
std::vector<char*> WithInterleaving(int argc, char** argv) {
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args(argv, argv + argc);
    const bool given = std::any_of(args.begin(), args.end(), [](const char* arg) {
        return std::strncmp(arg, interleave, 38) == 0;
    });
    if (!given) args.insert(args.begin() + 1, interleave);
    args.push_back(nullptr);
    return args;
}

void PrintUsage() {
    std::cout
        << "tarvex_bench: times table reads, the refresh tick and the list rebuild at\n"
           "real loopback socket tables held by child processes.\n"
           "  --quick            small sizes (200, 2000), 3 repetitions, 2 s program runs:\n"
           "                     a smoke run\n"
           "  --sizes=N,M,...    socket counts (default 1000,20000,100000)\n"
           "  --lag-seconds=N    length of each run of the program, stable and under\n"
           "                     churn, whose event-loop lag is reported (default 60; 0: none)\n"
           "  --repetitions=N    timed calls per measurement (default 25, 15 above 5000)\n"
           "  --host-netns       stay in the machine's network namespace\n"
           "  --benchmark_*      Google Benchmark's own flags (e.g. --benchmark_filter)\n";
}

// Without a namespace of our own other programs' sockets are listed too, which is fine
// for the figures but lets their connections cause rebuilds.
// The namespaces come with a resolver configuration of our own, so the lookup stress never
// asks the machine's name server.
bool IsolateTables(const Options& options) {
    if (options.hostNamespace) return false;
    std::string why;
    if (EnterResolverSandbox(why)) return true;
    std::cerr << "tarvex_bench: no resolver of its own (" << why << ")\n";
    if (EnterOwnNetworkNamespace(why)) return true;
    std::cerr << "tarvex_bench: no network namespace of its own (" << why
              << "); measuring the machine's tables\n";
    return false;
}

void RunStress(const Options& options, RunContext& context) {
    context.stressOptions = options.stress;
    if (!SandboxReady()) {
        context.stressSkipped = "no name server of our own: " + SandboxProblem();
        return;
    }
    const SilentNameServer silent;
    if (!silent.Ready()) {
        context.stressSkipped = "the silent name server could not bind";
        return;
    }
    context.stress = RunLookupStress(options.stress);
    context.stressRan = true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        options = TakeOwnOptions(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "tarvex_bench: bad option: " << e.what() << '\n';
        return 2;
    }
    if (options.help) {
        PrintUsage();
        return 0;
    }
    std::vector<char*> args = WithInterleaving(argc, argv);
    argc = static_cast<int>(args.size()) - 1;
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

    // Before Qt starts any thread: the namespace belongs to the calling thread.
    RunContext context;
    context.cpus = std::thread::hardware_concurrency();
    context.cpuModel = CpuModel();
    context.ownNamespace = IsolateTables(options);
    context.loadBefore = LoadAverage();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    MedianCollector collector;
    std::vector<SizeResult> results;
    StatisticsResult statistics;
    try {
        for (const int sockets : options.sizes) {
            results.push_back(RunAtSize(
                {sockets, RepetitionsFor(sockets, options), options.lagSeconds, TARVEX_PROGRAM},
                collector));
        }
        statistics = RunStatistics(context.ownNamespace, kStatisticsVeths,
                                   options.repetitions > 0 ? options.repetitions * 10 : 201);
        RunStress(options, context);
    } catch (const std::exception& e) {
        std::cerr << "tarvex_bench: " << e.what() << '\n';
        return 1;
    }
    context.loadAfter = LoadAverage();
    PrintSummary(std::cout, results, context);
    PrintStatistics(std::cout, statistics);
    for (const auto& [name, error] : collector.Errors()) {
        std::cerr << "tarvex_bench: " << name << " failed: " << error << '\n';
    }
    return collector.Errors().empty() ? 0 : 1;
}

/*
 * Runs a program as a child for a fixed time in a fresh temporary folder, then stops it and reads
 * the per-second lag report it wrote there. ProgramEnvironment points the child's configuration,
 * runtime folder and report file into that folder and forces the offscreen Qt platform. RunProgram
 * spawns the child, sleeps, sends SIGTERM, waits through WaitBounded and takes the CPU time from
 * wait4. The folder is removed after the report is read, and also when the spawn fails.
 */
#include "ProgramRun.h"

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace tarvex::bench {

namespace {

constexpr auto kExitWait = std::chrono::seconds(20);

// The environment of this process with the program's own folders and the probe's file.
std::vector<std::string> ProgramEnvironment(const std::filesystem::path& work) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // An entry without '=' gives npos, so substr takes the whole entry as the name.
        const std::string name = entry.substr(0, entry.find('='));
        if (name == "XDG_CONFIG_HOME" || name == "XDG_RUNTIME_DIR" || name == "QT_QPA_PLATFORM" ||
            name == "TARVEX_LAG_REPORT") {
            continue;
        }
        env.push_back(entry);
    }
    env.push_back("XDG_CONFIG_HOME=" + (work / "config").string());
    env.push_back("XDG_RUNTIME_DIR=" + (work / "run").string());
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("TARVEX_LAG_REPORT=" + (work / "lag.txt").string());
    return env;
}

std::filesystem::path MakeWorkFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvex-bench-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place with a unique name and creates the folder.
    if (!::mkdtemp(pattern.data())) {
        throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
    }
    const std::filesystem::path work = pattern;
    std::filesystem::create_directories(work / "config");
    std::filesystem::create_directory(work / "run");
    ::chmod((work / "run").c_str(), 0700);
    return work;
}

// Waits for the child with a bound; a child that does not end is killed.
int WaitBounded(pid_t pid, rusage& usage) {
    const auto deadline = std::chrono::steady_clock::now() + kExitWait;
    int status = 0;
    // wait4 with WNOHANG returns 0 while the child still runs; polling every 20 ms bounds the wait
    // at about kExitWait.
    while (::wait4(pid, &status, WNOHANG, &usage) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status;
}

double Seconds(const timeval& t) {
    // tv_usec is in microseconds, so {2, 500000} gives 2.5.
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

}  // namespace

ProgramLag RunProgram(const std::string& program, std::chrono::seconds length,
                      std::chrono::seconds settle) {
    const std::filesystem::path work = MakeWorkFolder();
    std::vector<std::string> env = ProgramEnvironment(work);
    std::vector<char*> envp;
    // envp and argv point into the strings of `env` and `path`, so both must outlive the spawn
    // call.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};

    pid_t pid = -1;
    // posix_spawn returns an error number instead of setting errno, and it uses `path` as given,
    // with no PATH search.
    if (const int error = ::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, envp.data())) {
        std::filesystem::remove_all(work);
        throw std::runtime_error(program + ": " + std::strerror(error));
    }
    // The full `length` is slept before SIGTERM, so RunProgram blocks for at least that long.
    std::this_thread::sleep_for(length);
    ::kill(pid, SIGTERM);
    rusage usage{};
    ProgramLag lag;
    lag.exitStatus = WaitBounded(pid, usage);
    lag.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);

    std::ifstream report(work / "lag.txt");
    long second = 0;
    long worst = 0;
    long busy = 0;
    // Each line holds the second, its worst lateness and its longest busy stretch. Every second is
    // listed, but only seconds from `settle` on raise the maxima: with settle 3, seconds 0 to 2
    // are listed but not counted.
    while (report >> second >> worst >> busy) {
        lag.worstUsPerSecond.push_back(worst);
        if (second < settle.count()) continue;
        lag.worstUs = std::max(lag.worstUs, worst);
        lag.worstBusyUs = std::max(lag.worstBusyUs, busy);
    }
    std::filesystem::remove_all(work);
    if (lag.worstUsPerSecond.empty()) throw std::runtime_error(program + " wrote no lag report");
    return lag;
}

}  // namespace tarvex::bench

/*
 * Reads small facts from Linux /proc files: the resident memory of this process, how many of its
 * threads carry a given name, the load average and the processor model. Each call opens its file
 * afresh, and a file that cannot be read gives -1, zero or "unknown" rather than an error.
 */
#include "ProcessInfo.h"

#include <malloc.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tarvex::bench {

namespace {

// The value after "key:" on the first line of `path` that starts with `key`.
std::string FieldOf(const char* path, const std::string& key) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // rfind at position 0 is a prefix test, so only lines that begin with `key` are looked at.
        if (line.rfind(key, 0) != 0) continue;
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        const auto start = line.find_first_not_of(" \t", colon + 1);
        // Blanks after the colon are dropped, and an empty value gives the same empty string as a
        // missing key.
        return start == std::string::npos ? std::string() : line.substr(start);
    }
    return {};
}

}  // namespace

long ResidentKbInUse() {
    ::malloc_trim(0);
    std::istringstream value(FieldOf("/proc/self/status", "VmRSS"));
    long kb = -1;
    // VmRSS reads as "12345 kB": extraction stops at the space and gives 12345, while an empty or
    // non-numeric field leaves the stream failed and gives -1.
    value >> kb;
    return value ? kb : -1;
}

int ThreadsNamed(const std::string& name) {
    int count = 0;
    std::error_code error;
    // If the task folder cannot be opened, `error` is set and the loop does not run, so the count
    // is 0 and nothing is thrown.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        // A thread that ends between listing and reading fails getline and is not counted.
        if (std::getline(comm, line) && line == name) ++count;
    }
    return count;
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    if (!(in >> one >> five >> fifteen)) return "unknown";
    return one + " " + five + " " + fifteen;
}

std::string CpuModel() {
    const std::string model = FieldOf("/proc/cpuinfo", "model name");
    return model.empty() ? "unknown" : model;
}

}  // namespace tarvex::bench

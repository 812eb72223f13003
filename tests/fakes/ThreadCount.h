#pragma once
// Threads of this process that the lookup pool started, counted by their name.

#include <filesystem>
#include <fstream>
#include <string>

namespace tarvex::test {

inline int LookupThreadCount() {
    int count = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == "tarvex-lookup") ++count;
    }
    return count;
}

}  // namespace tarvex::test

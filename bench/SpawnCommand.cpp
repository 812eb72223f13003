/*
 * Runs a command to completion, throwing away its standard output, and returns its exit status and
 * CPU time. The output pipe is read to end of file before the child is reaped. Reading first means
 * a child that writes more than the pipe can hold cannot block forever.
 */
#include "SpawnCommand.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/linux/UniqueFd.h"

namespace tarvex::bench {

namespace {

// Destroys the file actions on every path out, including the throw when spawning fails.
class SpawnActions {
  public:
    SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* Get() { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_;
};

// Reads 64 KiB at a time and retries reads that were interrupted. It stops at end of file or on
// any other error.
void DrainToEnd(int fd) {
    std::array<char, 65536> buffer;
    while (true) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n > 0) continue;
        if (n < 0 && errno == EINTR) continue;
        return;
    }
}

}  // namespace

ChildOutcome RunDiscardingOutput(const std::vector<std::string>& argv) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd(ends[1]);

    SpawnActions actions;
    ::posix_spawn_file_actions_adddup2(actions.Get(), writeEnd.Get(), STDOUT_FILENO);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    pid_t pid = -1;
    const int error = ::posix_spawnp(&pid, args[0], actions.Get(), nullptr, args.data(), environ);
    if (error != 0) {
        throw std::runtime_error(argv[0] + ": " + std::strerror(error));
    }
    writeEnd.Reset();  // the child holds the only write end now: its exit ends the read
    DrainToEnd(readEnd.Get());

    ChildOutcome outcome;
    rusage usage{};
    while (::wait4(pid, &outcome.status, 0, &usage) < 0 && errno == EINTR) {
    }
    // Seconds and microseconds are summed separately: user 1 s 200000 µs plus system 0 s 500000 µs
    // gives 1 + 0.7 = 1.7.
    outcome.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return outcome;
}

}  // namespace tarvex::bench

#pragma once
// `tarvex --agent` as a child process of the test: its standard input and output on pipes the
// test holds, its lines read with bounded waits, its end waited for with a bound.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/UniqueFd.h"

namespace tarvex::test {

// How the child is started, when not on the test's pipes alone.
struct AgentStart {
    // Its standard error on a pipe too, read with ErrorText().
    bool captureErrors = false;
    // Its standard output closed, as `>&-` leaves it.
    bool closeOutput = false;
    // Run in the child just before the program starts (after the pipes are in place); false
    // ends the child with 126 instead.
    std::function<bool()> inChild;
};

class AgentProcess {
  public:
    // Starts the launcher the users run, with "--agent" and `options`.
    explicit AgentProcess(const std::vector<std::string>& options, AgentStart start = {});
    // Kills it if it still runs.
    ~AgentProcess();
    AgentProcess(const AgentProcess&) = delete;
    AgentProcess& operator=(const AgentProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    // The next line (without '\n'), or nullopt when none came within `wait` or the output ended.
    std::optional<std::string> ReadLine(std::chrono::milliseconds wait);

    void Signal(int signal) const;
    void CloseInput() { input_.Reset(); }
    void CloseOutput() { output_.Reset(); }
    // The wait status once it ended within `wait`; nullopt while it still runs.
    std::optional<int> WaitExit(std::chrono::milliseconds wait);
    // What it wrote on standard error until it closed it (its end) or `wait` passed.
    std::string ErrorText(std::chrono::milliseconds wait);

  private:
    pid_t pid_ = -1;
    UniqueFd input_;   // its standard input, our write end
    UniqueFd output_;  // its standard output, our read end
    UniqueFd errors_;  // its standard error when captured, our read end
    std::string buffer_;
    bool reaped_ = false;
};

}  // namespace tarvex::test

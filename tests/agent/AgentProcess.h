#pragma once
// `tarvex --agent` as a child process of the test: its standard input and output on pipes the
// test holds, its lines read with bounded waits, its end waited for with a bound.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/UniqueFd.h"

namespace tarvex::test {

class AgentProcess {
  public:
    // Starts the launcher the users run, with "--agent" and `options`.
    explicit AgentProcess(const std::vector<std::string>& options);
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

  private:
    pid_t pid_ = -1;
    UniqueFd input_;   // its standard input, our write end
    UniqueFd output_;  // its standard output, our read end
    std::string buffer_;
    bool reaped_ = false;
};

}  // namespace tarvex::test

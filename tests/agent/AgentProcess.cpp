/*
 * Runs the launcher with "--agent" as a forked child whose standard input and output, and standard
 * error when asked, are pipes the test holds, then reads its lines and error text against
 * deadlines and reaps it. ReadLine keeps any partial line in buffer_ between calls. WaitExit sets
 * reaped_, after which Signal and the destructor no longer touch the pid.
 */
#include "agent/AgentProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace tarvex::test {

using Clock = std::chrono::steady_clock;

AgentProcess::AgentProcess(const std::vector<std::string>& options, AgentStart start) {
    // err starts at -1 so that, when errors are not captured, err[1] < 0 tells both child and
    // parent to leave standard error alone.
    int in[2], out[2], err[2] = {-1, -1};
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return;
    }
    // On any pipe failure the ends made so far are closed and pid_ stays -1, so Started() is
    // false.
    if (start.captureErrors && ::pipe2(err, O_CLOEXEC) != 0) {
        for (const int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
        return;
    }
    // argv points into the strings of words, so words must live until execv.
    std::vector<std::string> words = {TARVEX_LAUNCHER, "--agent"};
    words.insert(words.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        if (err[1] >= 0) ::dup2(err[1], STDERR_FILENO);
        // Every pipe end is O_CLOEXEC, so only the dup2 copies survive execv; closing 1 afterwards
        // starts the program with standard output closed.
        if (start.closeOutput) ::close(STDOUT_FILENO);
        // 126 marks a failed hook and 127 a failed execv, so the test can tell them apart.
        if (start.inChild && !start.inChild()) ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    input_.Reset(in[1]);
    output_.Reset(out[0]);
    // The parent drops its write end so that read returns 0 once the child's copies close, which
    // ends ErrorText.
    if (err[1] >= 0) {
        ::close(err[1]);
        errors_.Reset(err[0]);
    }
}

AgentProcess::~AgentProcess() {
    if (pid_ <= 0 || reaped_) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

std::optional<std::string> AgentProcess::ReadLine(std::chrono::milliseconds wait) {
    const auto deadline = Clock::now() + wait;
    while (true) {
        if (const auto end = buffer_.find('\n'); end != std::string::npos) {
            std::string line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || !output_) return std::nullopt;
        pollfd fd{output_.Get(), POLLIN, 0};
        // A timeout or interrupted poll just loops; the deadline check above ends the wait.
        if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
        char chunk[65536];
        const ssize_t got = ::read(output_.Get(), chunk, sizeof chunk);
        // End of output or a read error returns nullopt and leaves any partial line in buffer_.
        if (got <= 0) return std::nullopt;
        buffer_.append(chunk, static_cast<std::size_t>(got));
    }
}

std::string AgentProcess::ErrorText(std::chrono::milliseconds wait) {
    std::string text;
    const auto deadline = Clock::now() + wait;
    while (errors_) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) break;
        pollfd fd{errors_.Get(), POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
        char chunk[4096];
        const ssize_t got = ::read(errors_.Get(), chunk, sizeof chunk);
        if (got <= 0) break;
        text.append(chunk, static_cast<std::size_t>(got));
    }
    return text;
}

void AgentProcess::Signal(int signal) const {
    if (pid_ > 0 && !reaped_) ::kill(pid_, signal);
}

std::optional<int> AgentProcess::WaitExit(std::chrono::milliseconds wait) {
    const auto deadline = Clock::now() + wait;
    while (true) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            reaped_ = true;
            return status;
        }
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace tarvex::test

#include "agent/AgentLoop.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/Agent.h"
#include "core/Metrics.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/UniqueFd.h"

namespace tarvex {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Why the run ends, or that it goes on.
enum class Next { Continue, Stop };

// A pipe takes a write of this size whole once poll says it has room.
constexpr std::size_t kWriteChunk = PIPE_BUF;

// The stop signals arrive on a descriptor, so a wait on the output or the clock sees them too.
// The launcher holds them back already; blocking them here covers a start without it.
UniqueFd StopSignalFd() {
    sigset_t stops;
    sigemptyset(&stops);
    for (const int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&stops, s);
    ::sigprocmask(SIG_BLOCK, &stops, nullptr);
    // A reader that went shows as EPIPE on the write, and ends the run with 0.
    ::signal(SIGPIPE, SIG_IGN);
    return UniqueFd(::signalfd(-1, &stops, SFD_CLOEXEC | SFD_NONBLOCK));
}

class AgentIo {
  public:
    explicit AgentIo(int signals) : signals_(signals), inputOpen_(InputHasWriter()) {}

    // Waits until `deadline`; Stop when a signal came, the input ended or the output's reader
    // went meanwhile.
    Next WaitUntil(SteadyClock::time_point deadline) {
        while (true) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
            if (left.count() <= 0) return Next::Continue;
            pollfd fds[3] = {
                {signals_, POLLIN, 0}, {STDOUT_FILENO, 0, 0}, {STDIN_FILENO, POLLIN, 0}};
            const int ready = ::poll(fds, inputOpen_ ? 3 : 2, static_cast<int>(left.count()));
            if (ready < 0 && errno != EINTR) return Next::Stop;
            if (ready <= 0) continue;
            if (Stopped(fds)) return Next::Stop;
        }
    }

    // Writes the whole line unless a stop comes first.
    Next Write(std::string_view line) {
        while (!line.empty()) {
            pollfd fds[3] = {
                {signals_, POLLIN, 0}, {STDOUT_FILENO, POLLOUT, 0}, {STDIN_FILENO, POLLIN, 0}};
            const int ready = ::poll(fds, inputOpen_ ? 3 : 2, -1);
            if (ready < 0 && errno != EINTR) return Next::Stop;
            if (ready <= 0) continue;
            if (Stopped(fds)) return Next::Stop;
            if (!(fds[1].revents & POLLOUT)) continue;
            const ssize_t written =
                ::write(STDOUT_FILENO, line.data(), std::min(line.size(), kWriteChunk));
            if (written < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                return Next::Stop;  // EPIPE: nobody reads any more
            }
            line.remove_prefix(static_cast<std::size_t>(written));
        }
        return Next::Continue;
    }

  private:
    bool Stopped(pollfd (&fds)[3]) {
        if (fds[0].revents & POLLIN) return true;
        if (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) return true;
        if (!inputOpen_) return false;
        if (fds[2].revents & POLLNVAL) {
            inputOpen_ = false;  // no input at all: nothing can end it
            return false;
        }
        if (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[4096];
            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (got == 0) return true;
            if (got < 0 && errno != EINTR && errno != EAGAIN) return true;
        }
        return false;
    }

    // Only a pipe or a socket has someone at the other end whose going ends the run; a service
    // started with /dev/null or a terminal as its input runs until it is stopped.
    static bool InputHasWriter() {
        struct stat info {};
        if (::fstat(STDIN_FILENO, &info) != 0) return false;
        return S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode);
    }

    int signals_;
    bool inputOpen_;
};

int64_t WallClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A failed metrics write is said once on standard error, and again only when the reason changes.
void WriteMetrics(Platform& platform, const AgentOptions& options, const ConnectionList& rows,
                  int& lastError) {
    const std::string text = MetricsText(rows, options.process);
    const int error = platform.ReplaceFile(options.metricsFile, std::as_bytes(std::span(text)));
    if (error != 0 && error != lastError) {
        std::fprintf(stderr, "tarvex --agent: cannot write %s: %s\n", options.metricsFile.c_str(),
                     platform.ErrorText(error).c_str());
    }
    lastError = error;
}

}  // namespace

int RunAgent(const std::vector<std::string>& args) {
    const UniqueFd signals = StopSignalFd();
    const AgentCommandLine command = ParseAgentOptions(args);
    if (!command.options) {
        std::fputs(command.out.c_str(), stdout);
        std::fputs(command.err.c_str(), stderr);
        return command.exitCode;
    }
    if (!signals) {
        std::fprintf(stderr, "tarvex --agent: cannot take the stop signals: %s\n",
                     std::strerror(errno));
        return 1;
    }
    const AgentOptions& options = *command.options;
    LinuxPlatform platform;
    const ReadRequest request = AgentReadRequest(options);
    AgentReport report;
    AgentIo io(signals.Get());
    int metricsError = 0;
    const auto interval = std::chrono::milliseconds(options.intervalMs);
    auto due = SteadyClock::now();
    while (true) {
        ReadResult result = ReadConnections(platform, request);
        if (result.failure) {
            std::fprintf(stderr, "tarvex --agent: %s: %s\n", result.failure->step,
                         platform.ErrorText(result.failure->error).c_str());
            return 1;
        }
        const std::string line = report.Next(AgentRows(result, options), WallClockMs());
        if (!options.metricsFile.empty()) {
            WriteMetrics(platform, options, report.Rows(), metricsError);
        }
        if (io.Write(line) == Next::Stop) return 0;
        // A refresh that took longer than the interval is not made up for.
        due = std::max(due + interval, SteadyClock::now());
        if (io.WaitUntil(due) == Next::Stop) return 0;
    }
}

}  // namespace tarvex

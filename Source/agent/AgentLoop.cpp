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
#include "platform/linux/OwnFile.h"
#include "platform/linux/UniqueFd.h"

namespace tarvex {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Why the run ends, or that it goes on.
enum class Next { Continue, Stop, OutputFailed };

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

    // Writes the whole line, a short write continued, unless a stop comes first. A failed
    // write is OutputFailed with its errno in WriteError(), but EPIPE: nobody reads any more,
    // which is the orderly end of `tarvex --agent | head`.
    Next Write(std::string_view line) {
        while (!line.empty()) {
            pollfd fds[3] = {
                {signals_, POLLIN, 0}, {STDOUT_FILENO, POLLOUT, 0}, {STDIN_FILENO, POLLIN, 0}};
            const int ready = ::poll(fds, inputOpen_ ? 3 : 2, -1);
            if (ready < 0 && errno != EINTR) return Failed(errno);
            if (ready <= 0) continue;
            if (Stopped(fds, false)) return Next::Stop;
            // An error or a hang-up on the output: the write says which.
            if (!(fds[1].revents & (POLLOUT | POLLERR | POLLHUP | POLLNVAL))) continue;
            const ssize_t written =
                ::write(STDOUT_FILENO, line.data(), std::min(line.size(), kWriteChunk));
            if (written < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                if (errno == EPIPE) return Next::Stop;
                return Failed(errno);
            }
            if (written == 0) return Failed(EIO);
            line.remove_prefix(static_cast<std::size_t>(written));
        }
        return Next::Continue;
    }

    int WriteError() const { return writeError_; }

  private:
    Next Failed(int error) {
        writeError_ = error;
        return Next::OutputFailed;
    }

    // `output`: an error or hang-up on the output ends the run too (while no write waits).
    bool Stopped(pollfd (&fds)[3], bool output = true) {
        if (fds[0].revents & POLLIN) return true;
        if (output && (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL))) return true;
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
    int writeError_ = 0;
};

int64_t WallClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

const char* RefusalText(OwnFileRefusal refusal) {
    switch (refusal) {
        case OwnFileRefusal::LinkOnTheWay:
            return agent_text::kLinkOnTheWay;
        case OwnFileRefusal::FolderOthersOwn:
            return agent_text::kFolderOthersOwn;
        case OwnFileRefusal::FolderOpen:
            return agent_text::kFolderOpen;
        case OwnFileRefusal::FileIsLink:
            return agent_text::kFileIsLink;
        case OwnFileRefusal::FileNotRegular:
            return agent_text::kFileNotRegular;
        case OwnFileRefusal::FileOthersOwn:
            return agent_text::kFileOthersOwn;
        case OwnFileRefusal::None:
            break;
    }
    return "";
}

// The metrics file is tried again at every refresh (the folder may be put right meanwhile),
// but a failure is said once on standard error, and again only when the reason changes.
void WriteMetrics(Platform& platform, const AgentOptions& options, const ConnectionList& rows,
                  OwnFileOutcome& last) {
    const std::string text = MetricsText(rows, options.process);
    const OwnFileOutcome outcome =
        ReplaceOwnFile(options.metricsFile, std::as_bytes(std::span(text)));
    if (!outcome.Written() && outcome != last) {
        const std::string reason = outcome.refusal != OwnFileRefusal::None
                                       ? RefusalText(outcome.refusal)
                                       : platform.ErrorText(outcome.error);
        std::fputs("tarvex --agent: ", stderr);
        std::fprintf(stderr, agent_text::kMetricsNotWritten, options.metricsFile.c_str(),
                     reason.c_str());
        std::fputc('\n', stderr);
    }
    last = outcome;
}

// Text for standard output outside the loop (--help): 0, or a failure said and its exit code.
int PutOutput(const std::string& text) {
    if (text.empty()) return 0;
    if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return 0;
    if (errno == EPIPE) return 0;
    std::fprintf(stderr, "tarvex --agent: %s%s\n", agent_text::kOutputFailed, std::strerror(errno));
    return 1;
}

}  // namespace

int RunAgent(const std::vector<std::string>& args, bool outputClosed) {
    const UniqueFd signals = StopSignalFd();
    const AgentCommandLine command = ParseAgentOptions(args);
    const bool writes = command.options || !command.out.empty();
    // Its one purpose is its output: with none given, it ends instead of writing to nowhere.
    if (outputClosed && writes) {
        std::fprintf(stderr, "tarvex --agent: %s\n", agent_text::kOutputClosed);
        return 1;
    }
    if (!command.options) {
        std::fputs(command.err.c_str(), stderr);
        if (const int code = PutOutput(command.out)) return code;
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
    OwnFileOutcome metrics;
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
            WriteMetrics(platform, options, report.Rows(), metrics);
        }
        switch (io.Write(line)) {
            case Next::Continue:
                break;
            case Next::Stop:
                return 0;
            case Next::OutputFailed:
                std::fprintf(stderr, "tarvex --agent: %s%s\n", agent_text::kOutputFailed,
                             platform.ErrorText(io.WriteError()).c_str());
                return 1;
        }
        // A refresh that took longer than the interval is not made up for.
        due = std::max(due + interval, SteadyClock::now());
        if (io.WaitUntil(due) != Next::Continue) return 0;
    }
}

}  // namespace tarvex

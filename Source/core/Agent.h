#pragma once
// The headless agent's decisions: its options, what each refresh reads, the rows it reports and
// the line it writes for them. The loop that waits, reads and writes lives outside core.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/AgentFormat.h"
#include "core/ConnectionRead.h"

namespace tarvex {

inline constexpr const char* kAgentOption = "--agent";
inline constexpr const char* kAgentOptionText =
    "Без окна: писать список соединений строками JSON (tarvex --agent --help).";

// What the agent says on standard error, after "tarvex --agent: ".
namespace agent_text {
// Standard output was closed when the agent started: it has nowhere to write.
inline constexpr const char* kOutputClosed = "стандартный вывод закрыт, писать некуда";
// A write to standard output failed; the system's error text follows.
inline constexpr const char* kOutputFailed = "не удалось записать стандартный вывод: ";
// The metrics file was left alone: "файл метрик <path> не записан: <reason>".
inline constexpr const char* kMetricsNotWritten = "файл метрик %s не записан: %s";
inline constexpr const char* kLinkOnTheWay =
    "путь проходит через символическую ссылку, которую может изменить другой пользователь";
inline constexpr const char* kFolderOthersOwn = "папка принадлежит другому пользователю";
inline constexpr const char* kFolderOpen =
    "в папку могут писать другие пользователи, а бит sticky не установлен";
inline constexpr const char* kFileIsLink = "это символическая ссылка";
inline constexpr const char* kFileNotRegular = "это не обычный файл";
inline constexpr const char* kFileOthersOwn = "файл принадлежит другому пользователю";
}  // namespace agent_text

struct AgentOptions {
    static constexpr uint32_t kMinIntervalMs = 100;
    static constexpr uint32_t kMaxIntervalMs = 3600000;

    uint32_t intervalMs = 1000;
    bool ipv6 = false;
    bool process = false;
    std::string metricsFile;  // empty: none
};

struct AgentCommandLine {
    std::optional<AgentOptions> options;  // nullopt: the run ends with `exitCode`
    int exitCode = 0;
    std::string out;  // for standard output (--help)
    std::string err;  // for standard error (a refused option)
};

// `args` follow "--agent": --interval MS, --ipv6, --process, --metrics-file PATH, --help.
AgentCommandLine ParseAgentOptions(const std::vector<std::string>& args);

// The settings the agent's rows are made with: the defaults, UDP listed, nothing filtered.
SettingsRecord AgentSettings();
// One refresh's read: both tables and all rows; the sockets' details when IPv6 rows or the
// holders are asked for.
ReadRequest AgentReadRequest(const AgentOptions& options);
// The rows to report from a landed read: IPv6 rows only when asked for, and each row's holder
// and counters with --process.
ConnectionList AgentRows(ReadResult& result, const AgentOptions& options);

// The lines of one run: the whole list first, then each refresh's changes against the last.
class AgentReport {
  public:
    std::string Next(ConnectionList rows, int64_t timeMs);
    const ConnectionList& Rows() const { return last_; }

  private:
    ConnectionList last_;
    bool started_ = false;
};

}  // namespace tarvex

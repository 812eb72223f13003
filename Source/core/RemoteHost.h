#pragma once
// The window attached to another host: the host text the user gives, the ssh command that
// starts the agent there, and the one message each way the stream can fail.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex {

namespace remote_text {
inline constexpr const char* kAttachCommand = "Подключиться к хосту...";
inline constexpr const char* kLocalCommand = "Этот компьютер";
inline constexpr const char* kReconnectCommand = "Подключиться снова";
inline constexpr const char* kAskCaption = "Подключиться к хосту";
inline constexpr const char* kAskLabel = "Хост (пользователь@хост[:порт]):";
inline constexpr const char* kBadHost = "Неверный хост \"%s\": %s";
inline constexpr const char* kConnecting = "Подключение к %s...";
inline constexpr const char* kAttached =
    "Хост %s: команды закрыть, пинг, веб-запрос и "
    "статистика действуют здесь и отключены";
inline constexpr const char* kBackHome = "Список этого компьютера";
inline constexpr const char* kLocalOnly =
    "Команда действует только на этом компьютере, а список - другого хоста";
}  // namespace remote_text

struct SshTarget {
    std::string user;  // empty: ssh's own choice (the local user or its configuration)
    std::string host;  // a name, an IPv4 address or an IPv6 address (without brackets)
    uint16_t port = 22;

    // As the title shows it: user@host, ":port" when not 22.
    std::string Text() const;
};

// `text` as [user@]host[:port], an IPv6 address in brackets when a port follows. Anything that
// ssh or a shell could read as more than a host is refused, `why` saying what: a leading '-',
// blanks, control characters, shell characters, empty parts, a port outside 1..65535.
std::optional<SshTarget> ParseSshTarget(std::string_view text, std::string& why);

struct AgentRequest {
    uint32_t intervalMs = 1000;
};

// The argument vector after the ssh program's name: options, "--", the destination, then the
// agent's command line (fixed words and a number only).
std::vector<std::string> SshArguments(const SshTarget& target, const AgentRequest& request);

// How the stream ended or stalled.
enum class StreamFailure {
    SshFailed,     // ssh could not connect or log in
    AgentMissing,  // no tarvex on the host
    AgentOlder,    // it writes an older format
    AgentNewer,
    AgentFailed,  // it started and ended with an error of its own
    Garbage,      // lines that are not the agent's
    LinkDown,     // the stream ended after it had worked
    Silent,       // no line for too long
    NoSsh,        // the ssh program cannot be started here
};

// What ended the stream, from the exit of ssh: its code, the last of its standard error, and
// whether any good line came before.
StreamFailure ClassifyStreamEnd(int exitCode, std::string_view errorTail, bool hadData);

// The one status message of a failure: the host, what happened, and that the last good list
// stays. `detail` (ssh's last error line, the version seen, ...) may be empty.
std::string StreamFailureText(StreamFailure failure, const std::string& host,
                              std::string_view detail);

// The message when the host has more rows than the window holds of one host (`limit`).
std::string RowLimitText(const std::string& host, std::size_t limit);

// How long the window waits for the next line before it says the stream is silent.
uint32_t SilenceLimitMs(uint32_t intervalMs);

}  // namespace tarvex

/*
 * Checks a typed ssh address, builds the ssh command line that starts the agent on that host, and
 * phrases how a stream ended. ParseSshTarget first refuses any byte outside a narrow set. It then
 * splits off an optional user at '@', a host (bracketed for IPv6) and an optional port, checks
 * each part and writes the reason into why on refusal. SshTarget::Text writes a target back in the
 * same form. ClassifyStreamEnd and StreamFailureText turn an exit code and error text into a
 * StreamFailure and its message.
 */
#include "core/RemoteHost.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "core/AgentFormat.h"
#include "core/Export.h"
#include "core/Utf8.h"

namespace tarvex {

namespace {

bool UserCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

bool HostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-';
}

// Letters, digits, '.', '-' and '_'; neither starting with '-' nor '.'.
bool CheckUser(std::string_view user, std::string& why) {
    if (user.empty()) {
        why = "пустое имя пользователя";
        return false;
    }
    if (!std::all_of(user.begin(), user.end(), UserCharacter)) {
        why = "недопустимый символ в имени пользователя";
        return false;
    }
    if (user.front() == '-' || user.front() == '.') {
        why = "имя пользователя начинается с '-' или '.'";
        return false;
    }
    return true;
}

// A DNS name or an IPv4 address: labels of letters, digits and '-', not starting or ending
// with '-', no empty label.
bool CheckHostName(std::string_view host, std::string& why) {
    if (host.empty()) {
        why = "пустое имя хоста";
        return false;
    }
    if (host.size() > 253 || !std::all_of(host.begin(), host.end(), HostCharacter)) {
        why = "недопустимый символ в имени хоста";
        return false;
    }
    std::size_t start = 0;
    // start <= size lets a trailing dot produce a last empty label, so "host." and "a..b" are
    // refused. When no dot is left, dot becomes the size and start passes it, which ends the loop.
    while (start <= host.size()) {
        const std::size_t dot = std::min(host.find('.', start), host.size());
        const std::string_view label = host.substr(start, dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
            why = "неверное имя хоста";
            return false;
        }
        start = dot + 1;
    }
    return true;
}

bool CheckPort(std::string_view text, uint16_t& port, std::string& why) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // text.empty() comes first, so text.front() is read only on a non-empty text. A leading '0'
    // refuses "0" and "022"; a number past the unsigned range fails in from_chars.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value == 0 ||
        value > 65535 || text.front() == '0') {
        why = "порт должен быть числом от 1 до 65535";
        return false;
    }
    port = static_cast<uint16_t>(value);
    return true;
}

}  // namespace

std::string SshTarget::Text() const {
    std::string text = user.empty() ? std::string() : user + "@";
    // A ':' in the host marks IPv6; brackets are added only when a port follows, since only then
    // do the colons become ambiguous. Example: "me", "::1" and 2222 give "me@[::1]:2222"; with
    // port 22 they give "me@::1".
    const bool v6 = host.find(':') != std::string::npos;
    text += v6 && port != 22 ? "[" + host + "]" : host;
    if (port != 22) text += ":" + std::to_string(port);
    return text;
}

std::optional<SshTarget> ParseSshTarget(std::string_view text, std::string& why) {
    SshTarget target;
    if (text.empty()) {
        why = "пустой адрес";
        return std::nullopt;
    }
    // Whatever ssh or a shell might take for more than a name is refused before anything else.
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F) {
            why = "пробелы и управляющие символы недопустимы";
            return std::nullopt;
        }
        if (u >= 0x80 ||
            std::string_view(";&|`$(){}<>\\\"'*?!#~=,/%+^").find(c) != std::string_view::npos) {
            why = "недопустимый символ '" + std::string(1, c) + "'";
            // A byte of 0x80 or above is not shown on its own in the message.
            if (u >= 0x80) why = "недопустимый символ";
            return std::nullopt;
        }
    }
    if (text.front() == '-') {
        why = "адрес начинается с '-'";
        return std::nullopt;
    }
    std::string_view rest = text;
    // The first '@' ends the user; any '@' after it is refused just below.
    if (const std::size_t at = rest.find('@'); at != std::string_view::npos) {
        if (!CheckUser(rest.substr(0, at), why)) return std::nullopt;
        target.user = std::string(rest.substr(0, at));
        rest.remove_prefix(at + 1);
    }
    if (rest.find('@') != std::string_view::npos) {
        why = "больше одного '@'";
        return std::nullopt;
    }
    std::string_view host = rest;
    std::string_view port;
    bool hasPort = false;
    // Example: "[fe80::1]:2200" gives host "fe80::1" and port "2200"; after ']' only nothing or
    // ':port' is accepted.
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos) {
            why = "нет ']'";
            return std::nullopt;
        }
        host = rest.substr(1, close - 1);
        const std::string_view after = rest.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') {
                why = "после ']' ожидается ':порт'";
                return std::nullopt;
            }
            port = after.substr(1);
            hasPort = true;
        }
        std::array<uint8_t, 16> address{};
        // Only whether the text parses as an IPv6 address matters; the parsed bytes are not kept.
        if (!ParseAgentAddress(6, host, address)) {
            why = "неверный адрес IPv6";
            return std::nullopt;
        }
    } else {
        // An IPv6 address without brackets fails here: "fe80::1" splits into host "fe80" and port
        // ":1", which CheckPort refuses.
        const std::size_t colon = rest.find(':');
        if (colon != std::string_view::npos) {
            host = rest.substr(0, colon);
            port = rest.substr(colon + 1);
            hasPort = true;
        }
        if (!CheckHostName(host, why)) return std::nullopt;
    }
    // Without a port, target.port keeps the value SshTarget starts with.
    if (hasPort && !CheckPort(port, target.port, why)) return std::nullopt;
    target.host = std::string(host);
    return target;
}

std::vector<std::string> SshArguments(const SshTarget& target, const AgentRequest& request) {
    // The "--" ends ssh's options, so the destination and the remote command after it are never
    // read as options. The interval is clamped to between 100 ms and one hour, so 50 becomes
    // "100".
    std::vector<std::string> args = {
        "-p",
        std::to_string(target.port),
        // Never a prompt: the window has no terminal to answer one on.
        "-o",
        "BatchMode=yes",
        "-o",
        "ConnectTimeout=10",
        // A link that dies quietly is noticed within about 15 seconds.
        "-o",
        "ServerAliveInterval=5",
        "-o",
        "ServerAliveCountMax=3",
        "-T",
        "--",
        target.user.empty() ? target.host : target.user + "@" + target.host,
        "tarvex",
        "--agent",
        "--interval",
        std::to_string(std::clamp<uint32_t>(request.intervalMs, 100, 3600000)),
        "--ipv6",
        "--process",
    };
    return args;
}

// Order matters: 127 wins even after data, and 255 splits on whether data came. Any other end
// after data is a lost link. Only a stream with no data is judged by its error text and then by
// exit code 2. AgentNewer, Garbage, Silent and NoSsh are never returned here.
StreamFailure ClassifyStreamEnd(int exitCode, std::string_view errorTail, bool hadData) {
    // A shell that cannot find the command answers 127 (dash says only "not found").
    if (exitCode == 127) return StreamFailure::AgentMissing;
    // ssh's own failures end it with 255.
    if (exitCode == 255) return hadData ? StreamFailure::LinkDown : StreamFailure::SshFailed;
    if (hadData) return StreamFailure::LinkDown;
    if (errorTail.find("not found") != std::string_view::npos) return StreamFailure::AgentMissing;
    // An agent too old to know an option refuses the command line.
    if (exitCode == 2) return StreamFailure::AgentOlder;
    return StreamFailure::AgentFailed;
}

std::string StreamFailureText(StreamFailure failure, const std::string& host,
                              std::string_view detail) {
    std::string what;
    switch (failure) {
        case StreamFailure::SshFailed:
            what = "ssh не подключился";
            break;
        case StreamFailure::AgentMissing:
            what = "на хосте нет tarvex --agent";
            break;
        case StreamFailure::AgentOlder:
            what = "агент на хосте старше этой версии";
            break;
        case StreamFailure::AgentNewer:
            what = "агент на хосте новее этой версии";
            break;
        case StreamFailure::Garbage:
            what = "непонятные данные от агента";
            break;
        case StreamFailure::LinkDown:
            what = "связь прервана";
            break;
        case StreamFailure::Silent:
            what = "нет данных от агента";
            break;
        case StreamFailure::AgentFailed:
            what = "агент завершился с ошибкой";
            break;
        case StreamFailure::NoSsh:
            what = "не удалось запустить ssh";
            break;
    }
    std::string text = host + ": " + what;
    // Control bytes below 0x20 become spaces, keeping the message on one line, and the detail is
    // cut to 160.
    if (!detail.empty()) {
        std::string shown = ValidUtf8(detail);
        std::replace_if(
            shown.begin(), shown.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; },
            ' ');
        CutUtf8(shown, 160);
        text += " (" + shown + ")";
    }
    return text + "; список - последний полученный";
}

std::string RowLimitText(const std::string& host, std::size_t limit) {
    const std::string count = std::to_string(limit);
    return host + ": у хоста больше " + count + " соединений; список показывает только " + count;
}

// The 15000 floor equals ServerAliveInterval 5 s times ServerAliveCountMax 3 from SshArguments.
// Example: 1000 ms gives 5000, raised to 15000; 10000 gives 50000; anything above 3600000 counts
// as 3600000, giving 18000000.
uint32_t SilenceLimitMs(uint32_t intervalMs) {
    // Five refreshes, but never less than the ssh keep-alive needs to notice a dead link.
    return std::max<uint32_t>(15000, std::min<uint32_t>(intervalMs, 3600000) * 5);
}

}  // namespace tarvex

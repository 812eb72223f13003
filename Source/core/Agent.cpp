/*
 * Turns the agent's command line into options or a ready answer, and decides what each refresh
 * reads and reports. ParseAgentOptions yields either options or the text and exit code to end
 * with. AgentReadRequest and AgentRows shape one read into rows, and AgentReport turns the rows
 * into lines. AgentReport's first line is the whole list; each later line holds the changes
 * against the rows kept from the call before.
 */
#include "core/Agent.h"

#include <charconv>
#include <unordered_map>

#include "core/ExtendedRows.h"
#include "core/Settings.h"

namespace tarvex {

namespace {

constexpr const char* kAgentUsage =
    "Usage: tarvex --agent [--interval MS] [--ipv6] [--process] [--metrics-file PATH]\n"
    "Writes the connection list as JSON lines on standard output: the whole list first, then\n"
    "what appeared, changed and went at each refresh. Ends on SIGTERM, when the reader goes,\n"
    "or at the end of standard input.\n"
    "  --interval MS        refresh every MS milliseconds (100 to 3600000, default 1000)\n"
    "  --ipv6               list IPv6 sockets too\n"
    "  --process            name the program holding each socket\n"
    "  --metrics-file PATH  also write the counts for Prometheus to PATH at each refresh\n";

// A refused command line ends with exit code 2 and no options. Its text goes to standard error and
// points at --help.
AgentCommandLine Refuse(std::string why) {
    AgentCommandLine line;
    line.exitCode = 2;
    line.err = "tarvex --agent: " + why + "\nTry 'tarvex --agent --help' for more information.\n";
    return line;
}

// from_chars takes no sign, and the end check refuses trailing text, so "100ms" fails. "99" fails
// the range check, and `out` keeps its old value on any failure.
bool ParseInterval(const std::string& text, uint32_t& out) {
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    if (value < AgentOptions::kMinIntervalMs || value > AgentOptions::kMaxIntervalMs) return false;
    out = value;
    return true;
}

}  // namespace

AgentCommandLine ParseAgentOptions(const std::vector<std::string>& args) {
    AgentOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string name = arg;
        std::optional<std::string> value;
        // The text is split at '=' only for arguments starting with "--": "--interval=500" gives
        // name "--interval" and value "500", while "-h=x" stays whole and is refused as unknown.
        if (const auto equals = arg.find('='); arg.rfind("--", 0) == 0 && equals != arg.npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
        }
        // An inline value wins. Otherwise the next argument is consumed by advancing `i`, so
        // "--interval --ipv6" takes "--ipv6" as the interval and is refused.
        const auto takeValue = [&]() -> std::optional<std::string> {
            if (value) return value;
            if (i + 1 < args.size()) return args[++i];
            return std::nullopt;
        };
        // Help answers at once, so options after it are never checked, but an earlier bad option
        // has already been refused.
        if (name == "--help" || name == "-h") {
            AgentCommandLine line;
            line.out = kAgentUsage;
            return line;
        }
        // Only flags given with "=..." reach this check; "--ipv6 x" instead fails on "x" as an
        // unknown option.
        if ((name == "--ipv6" || name == "--process") && value) {
            return Refuse("option " + name + " takes no value");
        }
        if (name == "--ipv6") {
            options.ipv6 = true;
        } else if (name == "--process") {
            options.process = true;
        } else if (name == "--interval") {
            const auto text = takeValue();
            if (!text || !ParseInterval(*text, options.intervalMs)) {
                return Refuse("--interval needs milliseconds from 100 to 3600000");
            }
        } else if (name == "--metrics-file") {
            const auto text = takeValue();
            if (!text || text->empty()) return Refuse("--metrics-file needs a path");
            options.metricsFile = *text;
        } else {
            // The whole argument, any "=value" included, is named in the refusal.
            return Refuse("unknown option " + arg);
        }
    }
    AgentCommandLine line;
    line.options = options;
    return line;
}

SettingsRecord AgentSettings() {
    SettingsRecord settings{};
    DefaultSettings(settings);
    settings.showUdp = 1;
    return settings;
}

ReadRequest AgentReadRequest(const AgentOptions& options) {
    ReadRequest request;
    request.kind = ReadRequest::Kind::Rebuild;
    request.settings = AgentSettings();
    // The extended read, with socket details, is asked for only when IPv6 rows or holders are
    // wanted.
    request.extended = options.ipv6 || options.process;
    request.snapshotOptions.owners = options.process;
    request.snapshotOptions.tcpCounters = options.process;
    return request;
}

// Takes the rows out of `result` by move, so the result's rows must not be used afterwards.
ConnectionList AgentRows(ReadResult& result, const AgentOptions& options) {
    if (!result.rows) return {};
    ConnectionList rows = std::move(*result.rows);
    if (!options.ipv6) {
        std::erase_if(rows, [](const ConnectionRow& row) { return row.IsIpv6(); });
    }
    if (!options.process) return rows;
    // try_emplace keeps the first detail when two details share a key.
    std::unordered_map<std::string, const SocketDetail*> byKey;
    byKey.reserve(result.details.size());
    for (const SocketDetail& d : result.details) byKey.try_emplace(SocketKey(d), &d);
    for (ConnectionRow& row : rows) {
        const auto found = byKey.find(SocketKey(row));
        if (found == byKey.end()) {
            // A row without a matching detail still gets extras, empty ones, so it compares unlike
            // a row that has no extras at all.
            row.SetExtras(RowExtras{});
            continue;
        }
        // A pid missing from the process names gives a null program pointer to ExtrasOf.
        const auto program = result.processNames.find(found->second->ownerPid);
        row.SetExtras(ExtrasOf(
            *found->second, program == result.processNames.end() ? nullptr : &program->second, 0));
    }
    return rows;
}

// `last_` is replaced on every call, so each changes line is measured against the rows reported
// just before it.
std::string AgentReport::Next(ConnectionList rows, int64_t timeMs) {
    std::string line;
    if (!started_) {
        line = AgentListLine(rows, timeMs);
        started_ = true;
    } else {
        line = AgentChangesLine(DiffRows(last_, rows), timeMs);
    }
    last_ = std::move(rows);
    return line;
}

}  // namespace tarvex

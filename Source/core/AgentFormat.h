#pragma once
// The agent's lines: one JSON object per refresh, the full list first, then what appeared,
// changed and went. The agent writes them; the window reads them back into rows.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/ConnectionRows.h"

namespace tarvex {

// The format's version, in every object. A reader takes its own version only: rows of another
// version could mean something else.
inline constexpr int kAgentFormatVersion = 1;

// What one refresh changed, by connection (protocol, family and both ends).
struct AgentChanges {
    ConnectionList appeared;
    ConnectionList changed;  // the same connection with another state, text or holder
    ConnectionList went;
    bool Empty() const { return appeared.empty() && changed.empty() && went.empty(); }
};

struct AgentMessage {
    enum class Kind { List, Changes };
    Kind kind = Kind::List;
    int64_t timeMs = 0;    // the agent's wall clock when it read the tables
    ConnectionList rows;   // List
    AgentChanges changes;  // Changes
    // Rows the line had beyond what a reader keeps of one line (read, checked, not kept).
    std::size_t rowsLeftOut = 0;
};

// `after` measured against `before`, the rows of each part in the order of the list they
// come from.
AgentChanges DiffRows(const ConnectionList& before, const ConnectionList& after);

// One line each, '\n' included. A row's extras (holder, counters) are written when it has them.
std::string AgentListLine(const ConnectionList& rows, int64_t timeMs);
std::string AgentChangesLine(const AgentChanges& changes, int64_t timeMs);

// Why a line was refused: its version differs, or it is not a line of this format at all.
struct AgentLineError {
    enum class Kind { Malformed, OlderVersion, NewerVersion };
    Kind kind = Kind::Malformed;
    std::string detail;
};

// The message one line holds (without its '\n'), read as AgentLineReader reads a stream;
// nullopt with `error` for anything else.
std::optional<AgentMessage> ParseAgentLine(std::string_view line, AgentLineError& error);

// The record an IPv4 TCP row carries, from its ends: addresses and ports in the tables' form.
ConnectionRecord RecordOfEnds(const RowEnds& ends);

// The address texts of the lines: dotted IPv4, IPv6 in its usual text (with "::").
std::string AgentAddressText(int family, const std::array<uint8_t, 16>& address);
bool ParseAgentAddress(int family, std::string_view text, std::array<uint8_t, 16>& address);

}  // namespace tarvex

#pragma once
// The other host's connections as the window holds them: the agent's lines cut from the byte
// stream, applied in order, and turned back into the tables the list is built from.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/AgentFormat.h"
#include "platform/Platform.h"

namespace tarvex {

// Cuts a byte stream into lines. A line longer than the limit is refused: a stream that never
// ends its line must not take all memory.
class AgentLineSplitter {
  public:
    static constexpr std::size_t kMaxLine = std::size_t{64} << 20;

    // Calls `line` for each complete line (without its '\n') while it returns true. False when
    // `line` refused one or a line grew past the limit; the splitter is of no further use then.
    bool Feed(std::string_view bytes, const std::function<bool(std::string_view)>& line);

  private:
    std::string partial_;
};

class RemoteList {
  public:
    // A list replaces what is held; changes apply to it. False for changes before any list.
    bool Apply(AgentMessage message);
    bool HasList() const { return hasList_; }
    std::size_t Size() const { return rows_.size(); }
    // The rows held, in no particular order.
    ConnectionList Rows() const;

  private:
    std::unordered_map<std::string, ConnectionRow> rows_;
    bool hasList_ = false;
};

// The tables and socket details the rows stand for, as the machine would give them: IPv4 rows
// in the two tables, every row among the details, holders' names by process.
SocketSnapshot SnapshotOfRows(const ConnectionList& rows);

}  // namespace tarvex

#pragma once
// The other host's connections as the window holds them: the agent's messages applied in
// order, at most a limit of rows, and turned back into the tables the list is built from.

#include <cstddef>
#include <string>
#include <unordered_map>

#include "core/AgentFormat.h"
#include "core/Limits.h"
#include "platform/Platform.h"

namespace tarvex {

class RemoteList {
  public:
    explicit RemoteList(std::size_t maxRows = kRemoteRowLimit) : maxRows_(maxRows) {}

    // A list replaces what is held; changes apply to it. False for changes before any list.
    // Rows past the limit are not held: a list keeps its first ones, changes add no more.
    bool Apply(AgentMessage message);
    bool HasList() const { return hasList_; }
    std::size_t Size() const { return rows_.size(); }
    // Rows left out for the limit since the last list (that list's own included).
    std::size_t LeftOut() const { return leftOut_; }
    // The rows held, in no particular order.
    ConnectionList Rows() const;
    // The tables they stand for (SnapshotOfRows of Rows(), without the copy of the rows).
    SocketSnapshot Tables() const;

  private:
    std::unordered_map<std::string, ConnectionRow> rows_;
    std::size_t maxRows_;
    std::size_t leftOut_ = 0;
    bool hasList_ = false;
};

// The tables and socket details the rows stand for, as the machine would give them: IPv4 rows
// in the two tables, every row among the details, holders' names by process.
SocketSnapshot SnapshotOfRows(const ConnectionList& rows);

}  // namespace tarvex

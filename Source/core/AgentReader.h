#pragma once
// The window's reader of another host's lines. The bytes are parsed as they arrive, by
// nlohmann-json's event (SAX) parser: rows are made straight from the events, members the
// format does not know are passed over without being built, and what one line may cost is
// bounded (its length, its longest string or number, its nesting, its rows).

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "core/AgentFormat.h"
#include "core/Limits.h"

namespace tarvex {

struct AgentReadLimits {
    // A line longer than this is refused. Generous: a host's full list at a million sockets is
    // about 190 MB, and nothing of a line is held but the rows it keeps.
    std::size_t maxLine = std::size_t{512} << 20;
    // The longest string or bare word (number, literal) of a line: the parser holds one whole.
    std::size_t maxToken = std::size_t{64} << 10;
    // Rows kept per part of a line (the list, or each part of changes); the rest are read,
    // checked and counted, not kept.
    std::size_t maxRows = kRemoteRowLimit;
};

// Reads the agent's lines one after the other from a stream of bytes it pulls.
class AgentLineReader {
  public:
    // The next piece of the stream; empty at its end (or when the reading is given up).
    using Source = std::function<std::string_view()>;

    enum class Outcome {
        Message,  // `message` holds the line's message
        Refused,  // `error` says why; the line is passed over, the next one can be read
        End,      // the stream ended (a line it cut short is dropped)
    };

    explicit AgentLineReader(Source source, AgentReadLimits limits = {});
    ~AgentLineReader();
    AgentLineReader(const AgentLineReader&) = delete;
    AgentLineReader& operator=(const AgentLineReader&) = delete;

    Outcome Next(AgentMessage& message, AgentLineError& error);

    struct Cursor;

  private:
    std::unique_ptr<Cursor> cursor_;
    AgentReadLimits limits_;
};

}  // namespace tarvex

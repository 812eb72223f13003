// Any bytes on the agent's stream through the window's line reader, handed over in pieces of
// the sizes the input's first byte picks and read under small limits, so that cuts, long
// values, deep nesting and rows past the limit are all reached: every message accepted is
// applied to the remote list and turned into tables, and must write back and read again as
// the same message.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/AgentFormat.h"
#include "core/AgentReader.h"
#include "core/RemoteList.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// An accepted message written again reads back with the same rows.
void CheckRoundTrip(const tarvex::AgentMessage& message) {
    const std::string line = message.kind == tarvex::AgentMessage::Kind::List
                                 ? tarvex::AgentListLine(message.rows, message.timeMs)
                                 : tarvex::AgentChangesLine(message.changes, message.timeMs);
    Check(!line.empty() && line.back() == '\n' && line.find('\n') == line.size() - 1);
    tarvex::AgentLineError error;
    const auto again =
        tarvex::ParseAgentLine(std::string_view(line).substr(0, line.size() - 1), error);
    Check(again.has_value());
    Check(again->kind == message.kind);
    const auto& a =
        message.kind == tarvex::AgentMessage::Kind::List ? message.rows : message.changes.appeared;
    const auto& b =
        message.kind == tarvex::AgentMessage::Kind::List ? again->rows : again->changes.appeared;
    Check(a.size() == b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        const tarvex::RowEnds ea = a[i].Ends();
        const tarvex::RowEnds eb = b[i].Ends();
        Check(ea.localAddr == eb.localAddr);
        Check(ea.remotePort == eb.remotePort);
        Check(ea.state == eb.state);
        Check(a[i].remote == b[i].remote);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte: the size of the pieces (1 to 64 bytes) and whether the limits are small.
    const std::size_t piece = (data[0] & 0x3F) + 1;
    tarvex::AgentReadLimits limits;
    if ((data[0] & 0x40) != 0) {
        limits.maxLine = 512;
        limits.maxToken = 24;
        limits.maxRows = 2;
    }
    std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
    tarvex::AgentLineReader reader(
        [&stream, piece] {
            const std::string_view part = stream.substr(0, std::min(piece, stream.size()));
            stream.remove_prefix(part.size());
            return part;
        },
        limits);
    tarvex::RemoteList remote(3);
    for (int lines = 0;; ++lines) {
        tarvex::AgentMessage message;
        tarvex::AgentLineError error;
        const auto outcome = reader.Next(message, error);
        if (outcome == tarvex::AgentLineReader::Outcome::End) break;
        Check(lines <= static_cast<int>(size));  // each line takes at least one byte
        if (outcome == tarvex::AgentLineReader::Outcome::Refused) {
            Check(!error.detail.empty());
            continue;
        }
        Check(message.rows.size() <= limits.maxRows);
        Check(message.changes.appeared.size() <= limits.maxRows);
        Check(message.changes.went.size() <= limits.maxRows);
        CheckRoundTrip(message);
        remote.Apply(std::move(message));
        Check(remote.Size() <= 3);
    }
    const tarvex::SocketSnapshot snapshot = remote.Tables();
    Check(snapshot.details.size() == remote.Size());
    return 0;
}

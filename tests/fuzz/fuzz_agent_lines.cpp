// Any bytes on the agent's stream through the window's reader: cut into lines, read, applied to
// the remote list and turned into tables. What it accepts must write back and read again as
// the same message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/AgentFormat.h"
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
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tarvex::AgentLineSplitter splitter;
    tarvex::RemoteList remote;
    splitter.Feed(std::string_view(reinterpret_cast<const char*>(data), size),
                  [&remote](std::string_view line) {
                      tarvex::AgentLineError error;
                      auto message = tarvex::ParseAgentLine(line, error);
                      if (!message) return true;
                      CheckRoundTrip(*message);
                      remote.Apply(std::move(*message));
                      return true;
                  });
    const tarvex::SocketSnapshot snapshot = tarvex::SnapshotOfRows(remote.Rows());
    Check(snapshot.details.size() == remote.Size());
    return 0;
}

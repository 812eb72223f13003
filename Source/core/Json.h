#pragma once
// The string escaping of the JSON writers (the agent's lines, the exports). Lines from other
// hosts are read by AgentLineReader, not here.

#include <string>
#include <string_view>

namespace tarvex {

// Appends `text` as a JSON string, quotes included. Bytes that are not valid UTF-8 become
// U+FFFD, so the line stays valid whatever a program calls itself.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace tarvex

// /proc/net text of any shape through the parsers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/linux/ProcNetParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<tarvex::TcpEntry> tcp;
    std::vector<tarvex::UdpEntry> udp;
    tarvex::ParseProcNetTcp(text, tcp);
    tarvex::ParseProcNetUdp(text, udp);
    for (const auto& entry : tcp) {
        if (entry.state < 1 || entry.state > 12 || entry.localPort > 0xffff ||
            entry.remotePort > 0xffff) {
            __builtin_trap();
        }
    }
    // One row per line at most; a line that gives a TCP row gives a UDP row as well.
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    if (udp.size() > lines || tcp.size() > udp.size()) __builtin_trap();
    return 0;
}

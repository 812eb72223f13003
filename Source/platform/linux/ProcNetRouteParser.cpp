// Parse /proc/net/route
#include "platform/linux/ProcNetRouteParser.h"

#include <charconv>
#include <vector>

namespace tarvex {
namespace {

// Route flags of the kernel's table (linux/route.h).
constexpr uint32_t kRouteUp = 0x0001;
constexpr uint32_t kRouteGateway = 0x0002;

// Fields of a line, split at blanks and tabs.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    while (true) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string_view::npos) return fields;
        line.remove_prefix(start);
        auto end = line.find_first_of(" \t");
        if (end == std::string_view::npos) end = line.size();
        fields.push_back(line.substr(0, end));
        line.remove_prefix(end);
    }
}

// Exactly eight hex digits (addresses: the in-memory word, which is network order) or four
// (flags).
std::optional<uint32_t> Hex(std::string_view text, std::size_t digits) {
    uint32_t value = 0;
    if (text.size() != digits) return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<uint32_t> DefaultGatewayOf(std::string_view text, std::string_view interfaceName) {
    // Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT
    while (true) {
        const auto end = text.find('\n');
        if (end == std::string_view::npos) return std::nullopt;  // a cut last line is skipped
        const auto fields = Fields(text.substr(0, end));
        text.remove_prefix(end + 1);
        if (fields.size() < 8 || fields[0] != interfaceName) continue;
        const auto destination = Hex(fields[1], 8);
        const auto gateway = Hex(fields[2], 8);
        const auto flags = Hex(fields[3], 4);
        const auto mask = Hex(fields[7], 8);
        if (!destination || !gateway || !flags || !mask) continue;
        const bool viaGateway = (*flags & (kRouteUp | kRouteGateway)) == (kRouteUp | kRouteGateway);
        if (*destination == 0 && *mask == 0 && viaGateway && *gateway != 0) return *gateway;
    }
}

}  // namespace tarvex

// Any bytes as the close helper's arguments (split at zero bytes, as a command line is), checked
// against the system's own address parser and read back after writing.
#include <arpa/inet.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/CloseRequest.h"

namespace {

// The rule for a port spelled out: 1 to 5 decimal digits, no leading zero, at most 65535.
bool PortReference(std::string_view text) {
    if (text.empty() || text.size() > 5 || (text.size() > 1 && text[0] == '0')) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return std::stoul(std::string(text)) <= 65535;
}

void CheckAddressParsers(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return;
    const std::string terminated(text);
    unsigned char v4[4];
    unsigned char v6[16];
    const bool systemV4 = ::inet_pton(AF_INET, terminated.c_str(), v4) == 1;
    const bool systemV6 = ::inet_pton(AF_INET6, terminated.c_str(), v6) == 1;
    const auto ours4 = tarvex::ParseIpv4Text(text);
    const auto ours6 = tarvex::ParseIpv6Text(text);
    if (ours4.has_value() != systemV4 || ours6.has_value() != systemV6) __builtin_trap();
    if (ours4 && !std::equal(ours4->begin(), ours4->end(), v4)) __builtin_trap();
    if (ours6 && !std::equal(ours6->begin(), ours6->end(), v6)) __builtin_trap();
    if (tarvex::ParsePortText(text).has_value() != PortReference(text)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> arguments;
    for (std::size_t start = 0; start <= input.size();) {
        const std::size_t end = std::min(input.find('\0', start), input.size());
        arguments.push_back(input.substr(start, end - start));
        start = end + 1;
    }
    for (const std::string_view argument : arguments) CheckAddressParsers(argument);

    const auto tuple = tarvex::ParseCloseRequest(arguments);
    if (!tuple) return 0;
    if (arguments.size() != tarvex::close_helper::kArgumentCount) __builtin_trap();
    for (const std::string_view argument : arguments) {
        if (argument.size() > tarvex::close_helper::kMaxArgument) __builtin_trap();
        for (const char c : argument) {
            if (c <= ' ' || c > '~') __builtin_trap();
        }
    }
    // Written back and read again, the request names the same connection.
    const std::vector<std::string> written = tarvex::CloseRequestArguments(*tuple);
    const std::vector<std::string_view> views(written.begin(), written.end());
    if (tarvex::ParseCloseRequest(views) != tuple) __builtin_trap();
    return 0;
}

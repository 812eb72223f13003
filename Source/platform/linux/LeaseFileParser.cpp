// Parse DHCP lease files: systemd-networkd's and NetworkManager's (KEY=value lines) and
// dhclient's (lease { ... } blocks)
#include "platform/linux/LeaseFileParser.h"

#include <arpa/inet.h>

#include <string>

namespace tarvex {
namespace {

// Strict dotted-quad text, nothing around it.
std::optional<uint32_t> DottedQuad(std::string_view text) {
    // 15 characters fit the longest quad, 255.255.255.255. The copy gives inet_pton the
    // terminating zero it reads up to.
    if (text.empty() || text.size() > 15) return std::nullopt;
    const std::string copy(text);
    in_addr address{};
    // inet_pton with AF_INET takes only four decimal parts, so trailing text or a shorter form
    // fails.
    if (::inet_pton(AF_INET, copy.c_str(), &address) != 1) return std::nullopt;
    return address.s_addr;
}

std::string_view Trimmed(std::string_view text) {
    const auto start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return {};
    const auto end = text.find_last_not_of(" \t\r\n");
    return text.substr(start, end - start + 1);
}

// Splits at the first occurrence of `separator`, both halves trimmed.
bool Split(std::string_view text, char separator, std::string_view& head, std::string_view& tail) {
    const auto at = text.find(separator);
    if (at == std::string_view::npos) return false;
    head = Trimmed(text.substr(0, at));
    tail = Trimmed(text.substr(at + 1));
    return true;
}

// A statement inside a dhclient lease block, without its ";".
void ReadStatement(std::string_view statement, std::string_view interfaceName, bool& ours,
                   std::optional<uint32_t>& address, std::optional<uint32_t>& server) {
    std::string_view word;
    std::string_view rest;
    if (!Split(statement, ' ', word, rest)) return;
    if (word == "interface") {
        // Only a quoted exact name matches; each interface statement sets the flag afresh, so the
        // block's last one decides.
        ours = rest.size() >= 2 && rest.front() == '"' && rest.back() == '"' &&
               rest.substr(1, rest.size() - 2) == interfaceName;
    } else if (word == "fixed-address") {
        // A later statement replaces an earlier one, and an unreadable value clears it.
        address = DottedQuad(rest);
    } else if (word == "option") {
        std::string_view option;
        std::string_view value;
        if (Split(rest, ' ', option, value) && option == "dhcp-server-identifier") {
            server = DottedQuad(value);
        }
    }
}

}  // namespace

std::optional<DhcpLease> ParseKeyValueLease(std::string_view text) {
    std::optional<uint32_t> address;
    std::optional<uint32_t> server;
    while (!text.empty()) {
        auto end = text.find('\n');
        if (end == std::string_view::npos) end = text.size();
        std::string_view key;
        std::string_view value;
        if (Split(text.substr(0, end), '=', key, value)) {
            // Lines without '=' are skipped; a repeated key keeps its last value.
            if (key == "ADDRESS") address = DottedQuad(value);
            if (key == "SERVER_ADDRESS") server = DottedQuad(value);
        }
        // The last line may lack its newline; then nothing is left after it.
        text.remove_prefix(end < text.size() ? end + 1 : end);
    }
    if (!address || !server) return std::nullopt;
    return DhcpLease{*address, *server};
}

std::optional<DhcpLease> ParseDhclientLeases(std::string_view text,
                                             std::string_view interfaceName) {
    std::optional<DhcpLease> last;
    while (true) {
        const auto open = text.find('{');
        if (open == std::string_view::npos) return last;
        const auto close = text.find('}', open);
        if (close == std::string_view::npos) return last;  // a cut block counts for nothing
        // A block ends at the first '}' after its '{'.
        std::string_view block = text.substr(open + 1, close - open - 1);
        text.remove_prefix(close + 1);

        // Each block starts with nothing known, so statements never carry from one lease to the
        // next.
        bool ours = false;
        std::optional<uint32_t> address;
        std::optional<uint32_t> server;
        while (!block.empty()) {
            auto end = block.find(';');
            // Text after the last ';' is not a statement and is dropped.
            if (end == std::string_view::npos) break;
            ReadStatement(Trimmed(block.substr(0, end)), interfaceName, ours, address, server);
            block.remove_prefix(end + 1);
        }
        // A later complete lease of the interface replaces the earlier one, leaving the last.
        if (ours && address && server) last = DhcpLease{*address, *server};
    }
}

}  // namespace tarvex

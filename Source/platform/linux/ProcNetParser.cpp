// Parse /proc/net/tcp, /proc/net/udp and their IPv6 twins (tcp6, udp6)
#include "platform/linux/ProcNetParser.h"

#include <arpa/inet.h>

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <optional>

#include "platform/linux/Ipv4Mapped.h"
#include "platform/linux/TcpStates.h"

namespace tarvex {
namespace {

struct Row {
    uint32_t localAddr;
    uint32_t localPort;
    uint32_t remoteAddr;
    uint32_t remotePort;
    unsigned linuxState;
};

// Reads a line token by token; every read checks what is left of the line.
class LineReader {
  public:
    explicit LineReader(std::string_view line) : rest_(line) {}

    void SkipBlanks() {
        while (!rest_.empty() && (rest_.front() == ' ' || rest_.front() == '\t')) {
            rest_.remove_prefix(1);
        }
    }
    // Characters up to (not including) `stop`, which is consumed; nullopt when absent.
    std::optional<std::string_view> Until(char stop) {
        const auto at = rest_.find(stop);
        if (at == std::string_view::npos) return std::nullopt;
        const auto token = rest_.substr(0, at);
        rest_.remove_prefix(at + 1);
        return token;
    }
    // Characters up to the next blank or the line's end.
    std::string_view Word() {
        SkipBlanks();
        auto at = rest_.find_first_of(" \t");
        if (at == std::string_view::npos) at = rest_.size();
        const auto token = rest_.substr(0, at);
        rest_.remove_prefix(at);
        return token;
    }

  private:
    std::string_view rest_;
};

// Exactly `digits` hex digits, nothing else.
std::optional<uint32_t> Hex(std::string_view text, std::size_t digits) {
    if (text.size() != digits) return std::nullopt;
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The kernel prints the address as the in-memory 32-bit word(s), which is the network-order
// value the table wants. An IPv6 address gives its IPv4 part when it is mapped, and 0 when
// it is unspecified (`allowAny`); any other IPv6 address has no place in the table.
std::optional<uint32_t> Address(std::string_view text, bool allowAny) {
    if (text.size() == 8) return Hex(text, 8);
    if (text.size() != 32) return std::nullopt;
    std::array<uint32_t, 4> words{};
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto word = Hex(text.substr(8 * i, 8), 8);
        if (!word) return std::nullopt;
        words[i] = *word;
    }
    return Ipv4OfMapped(words, allowAny);
}

// "ADDR:PORT" with the port as 4 hex digits in host order.
bool Endpoint(std::string_view word, bool allowAny, uint32_t& addr, uint32_t& port) {
    const auto colon = word.find(':');
    if (colon == std::string_view::npos) return false;
    const auto a = Address(word.substr(0, colon), allowAny);
    const auto p = Hex(word.substr(colon + 1), 4);
    if (!a || !p) return false;
    addr = *a;
    port = htons(static_cast<uint16_t>(*p));
    return true;
}

// "  sl: local remote st ..." ; the fields after the state are not needed.
std::optional<Row> ParseRow(std::string_view line) {
    LineReader reader(line);
    reader.SkipBlanks();
    const auto slot = reader.Until(':');
    if (!slot || slot->empty() || slot->find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    Row row{};
    if (!Endpoint(reader.Word(), false, row.localAddr, row.localPort)) return std::nullopt;
    if (!Endpoint(reader.Word(), true, row.remoteAddr, row.remotePort)) return std::nullopt;
    const auto state = Hex(reader.Word(), 2);
    if (!state) return std::nullopt;
    row.linuxState = *state;
    return row;
}

template <class Fn>
void ForEachRow(std::string_view text, Fn&& fn) {
    while (!text.empty()) {
        auto end = text.find('\n');
        if (end == std::string_view::npos) end = text.size();
        if (const auto row = ParseRow(text.substr(0, end))) fn(*row);
        text.remove_prefix(end < text.size() ? end + 1 : end);
    }
}

}  // namespace

void ParseProcNetTcp(std::string_view text, std::vector<TcpEntry>& out) {
    ForEachRow(text, [&out](const Row& row) {
        const uint32_t state = TableStateOfLinux(row.linuxState);
        if (state == 0) return;
        out.push_back({state, row.localAddr, row.localPort, row.remoteAddr, row.remotePort});
    });
}

void ParseProcNetUdp(std::string_view text, std::vector<UdpEntry>& out) {
    ForEachRow(text, [&out](const Row& row) { out.push_back({row.localAddr, row.localPort}); });
}

}  // namespace tarvex

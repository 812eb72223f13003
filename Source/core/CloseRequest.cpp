// The close helper's request: parsed strictly, written back in the same form.
#include "core/CloseRequest.h"

#include <algorithm>
#include <cstring>

#include "core/ConnectionRows.h"

namespace tarvex {
namespace {

// Gives the value of one hexadecimal digit in either case, or -1, which tells ParseIpv6Text to try
// ':' or '.' instead.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Writes only the first four bytes, as decimal octets joined by dots. std::to_string never adds a
// leading zero, so ParseIpv4Text reads the text back.
std::string Ipv4Text(const std::array<uint8_t, 16>& bytes) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) text += '.';
        text += std::to_string(bytes[static_cast<std::size_t>(i)]);
    }
    return text;
}

// Every group in plain hexadecimal, no "::": long, but read back by any parser.
std::string Ipv6Text(const std::array<uint8_t, 16>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < 16; i += 2) {
        if (i > 0) text += ':';
        const unsigned group = (unsigned{bytes[i]} << 8) | bytes[i + 1];
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const unsigned digit = (group >> shift) & 0xf;
            // Leading zero digits are skipped, but the last digit (shift 0) is always written:
            // 0x00a0 prints "a0" and 0x0000 prints "0".
            if (digit == 0 && !started && shift > 0) continue;
            started = true;
            text += kDigits[digit];
        }
    }
    return text;
}

}  // namespace

std::optional<std::array<uint8_t, 4>> ParseIpv4Text(std::string_view text) {
    std::array<uint8_t, 4> out{};
    std::size_t part = 0;
    unsigned value = 0;
    int digits = 0;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            // Once a part has a digit and is still 0, any further digit means it began with '0':
            // "0" passes, "01" fails.
            if (digits > 0 && value == 0) return std::nullopt;  // a leading zero
            value = value * 10 + static_cast<unsigned>(c - '0');
            // Checked after each digit, so the value never passes 2559 and cannot wrap; "256"
            // fails on its third digit.
            if (value > 255) return std::nullopt;
            ++digits;
        } else if (c == '.' && digits > 0 && part < 3) {
            out[part++] = static_cast<uint8_t>(value);
            value = 0;
            digits = 0;
        } else {
            return std::nullopt;
        }
    }
    // Needs exactly three dots and a non-empty last part: "1.2.3" and "1.2.3." fail.
    if (part != 3 || digits == 0) return std::nullopt;
    out[3] = static_cast<uint8_t>(value);
    return out;
}

// Bytes are written left to right as groups close, and the "::" position is kept as a byte offset.
// E.g. "1::2": group 1 fills bytes 0-1, "::" sets gap 2 and group 2 fills bytes 2-3; then bytes
// 2-3 move to 14-15 and bytes 2-13 become zero.
std::optional<std::array<uint8_t, 16>> ParseIpv6Text(std::string_view text) {
    std::array<uint8_t, 16> out{};
    std::size_t filled = 0;
    std::optional<std::size_t> gap;  // where "::" stands
    std::size_t i = 0;
    if (text.empty()) return std::nullopt;
    // A leading ':' must begin "::"; parsing resumes at the second colon, which then records the
    // gap at offset 0.
    if (text[0] == ':') {
        if (text.size() < 2 || text[1] != ':') return std::nullopt;
        i = 1;
    }
    std::size_t groupStart = i;
    unsigned value = 0;
    int digits = 0;
    while (i < text.size()) {
        const char c = text[i++];
        if (const int digit = HexValue(c); digit >= 0) {
            if (digits == 4) return std::nullopt;
            value = (value << 4) | static_cast<unsigned>(digit);
            ++digits;
            continue;
        }
        if (c == ':') {
            // groupStart points past this colon so that a later '.' can reparse the group's text
            // as the start of a dotted quad.
            groupStart = i;
            // A colon with no digits before it completes "::"; a second "::", or ":::", fails.
            if (digits == 0) {
                if (gap) return std::nullopt;
                gap = filled;
                continue;
            }
            // "1:" fails because text must follow, and a ninth group fails for want of room.
            if (i == text.size() || filled + 2 > out.size()) return std::nullopt;
            out[filled++] = static_cast<uint8_t>(value >> 8);
            out[filled++] = static_cast<uint8_t>(value & 0xff);
            value = 0;
            digits = 0;
            continue;
        }
        if (c == '.' && filled + 4 <= out.size()) {
            const auto tail = ParseIpv4Text(text.substr(groupStart));
            if (!tail) return std::nullopt;
            std::copy(tail->begin(), tail->end(),
                      out.begin() + static_cast<std::ptrdiff_t>(filled));
            filled += 4;
            // Drops the hex value already read from the quad's first part, so it is not stored as
            // a group below.
            digits = 0;
            break;
        }
        return std::nullopt;
    }
    if (digits > 0) {
        if (filled + 2 > out.size()) return std::nullopt;
        out[filled++] = static_cast<uint8_t>(value >> 8);
        out[filled++] = static_cast<uint8_t>(value & 0xff);
    }
    if (gap) {
        // "::" stands for at least one group of zeros.
        if (filled == out.size()) return std::nullopt;
        const std::size_t after = filled - *gap;
        std::copy_backward(out.begin() + static_cast<std::ptrdiff_t>(*gap),
                           out.begin() + static_cast<std::ptrdiff_t>(filled), out.end());
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(*gap),
                  out.end() - static_cast<std::ptrdiff_t>(after), uint8_t{0});
        filled = out.size();
    }
    if (filled != out.size()) return std::nullopt;
    return out;
}

// Rejecting more than five characters first keeps the value at most 99999, well clear of overflow;
// "0" passes, "080" and "65536" fail.
std::optional<uint16_t> ParsePortText(std::string_view text) {
    if (text.empty() || text.size() > 5) return std::nullopt;
    if (text.size() > 1 && text[0] == '0') return std::nullopt;
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 65535) return std::nullopt;
    return static_cast<uint16_t>(value);
}

std::optional<SocketTuple> ParseCloseRequest(std::span<const std::string_view> arguments) {
    if (arguments.size() != close_helper::kArgumentCount) return std::nullopt;
    for (const std::string_view argument : arguments) {
        if (argument.size() > close_helper::kMaxArgument) return std::nullopt;
    }
    SocketTuple tuple;
    // Reads tuple.family when called, so the family must be set before either address is parsed;
    // IPv4 fills only the first four bytes of out.
    const auto address = [&](std::string_view text, std::array<uint8_t, 16>& out) {
        if (tuple.family == SocketTuple::Family::Ipv4) {
            const auto bytes = ParseIpv4Text(text);
            if (bytes) std::copy(bytes->begin(), bytes->end(), out.begin());
            return bytes.has_value();
        }
        const auto bytes = ParseIpv6Text(text);
        if (bytes) out = *bytes;
        return bytes.has_value();
    };
    if (arguments[0] == "tcp4") {
        tuple.family = SocketTuple::Family::Ipv4;
    } else if (arguments[0] == "tcp6") {
        tuple.family = SocketTuple::Family::Ipv6;
    } else {
        return std::nullopt;
    }
    // Both ports are parsed first; the address calls short-circuit, so the remote address is not
    // read when the local one fails.
    const auto localPort = ParsePortText(arguments[2]);
    const auto remotePort = ParsePortText(arguments[4]);
    if (!address(arguments[1], tuple.localAddr) || !address(arguments[3], tuple.remoteAddr) ||
        !localPort || !remotePort) {
        return std::nullopt;
    }
    tuple.localPort = *localPort;
    tuple.remotePort = *remotePort;
    return tuple;
}

// Writes the five arguments in the order ParseCloseRequest reads them, with ports from
// std::to_string.
std::vector<std::string> CloseRequestArguments(const SocketTuple& tuple) {
    const bool v4 = tuple.family == SocketTuple::Family::Ipv4;
    const auto text = [v4](const std::array<uint8_t, 16>& bytes) {
        return v4 ? Ipv4Text(bytes) : Ipv6Text(bytes);
    };
    return {v4 ? "tcp4" : "tcp6", text(tuple.localAddr), std::to_string(tuple.localPort),
            text(tuple.remoteAddr), std::to_string(tuple.remotePort)};
}

// Always IPv4: each four-byte address is copied byte for byte into the front of its 16-byte field.
SocketTuple TupleOfEntry(const TcpEntry& entry) {
    SocketTuple tuple;
    tuple.family = SocketTuple::Family::Ipv4;
    // The tables keep an address's bytes in network order in memory.
    std::memcpy(tuple.localAddr.data(), &entry.localAddr, 4);
    std::memcpy(tuple.remoteAddr.data(), &entry.remoteAddr, 4);
    tuple.localPort = PortNumber(entry.localPort);
    tuple.remotePort = PortNumber(entry.remotePort);
    return tuple;
}

// Any family other than RowEnds::kIpv6 is taken as IPv4.
SocketTuple TupleOfEnds(const RowEnds& ends) {
    SocketTuple tuple;
    tuple.family =
        ends.family == RowEnds::kIpv6 ? SocketTuple::Family::Ipv6 : SocketTuple::Family::Ipv4;
    tuple.localAddr = ends.localAddr;
    tuple.remoteAddr = ends.remoteAddr;
    tuple.localPort = ends.localPort;
    tuple.remotePort = ends.remotePort;
    return tuple;
}

}  // namespace tarvex

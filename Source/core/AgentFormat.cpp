/*
 * Writes the agent's JSON lines and finds the changes between two refreshes. DiffRows matches rows
 * by IdentityKey and sorts them into appeared, changed and went. AgentListLine and
 * AgentChangesLine share the Head prefix and write rows through AppendRow. Rows that went carry
 * only the fields naming the connection, and the others carry the full row. The address helpers
 * convert between the 16-byte form and text.
 */
#include "core/AgentFormat.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "core/ExtendedRows.h"
#include "core/Json.h"
#include "core/RowIdentity.h"

namespace tarvex {

namespace {

// Two rows without extras count as the same; a row with extras never matches one without.
bool SameExtras(const ConnectionRow& a, const ConnectionRow& b) {
    const RowExtras* ax = a.Extras();
    const RowExtras* bx = b.Extras();
    if (!ax || !bx) return !ax && !bx;
    const RowExtras& x = *ax;
    const RowExtras& y = *bx;
    return x.inode == y.inode && x.owner == y.owner && x.pid == y.pid && x.program == y.program &&
           x.hasCounters == y.hasCounters && x.bytesSent == y.bytesSent &&
           x.bytesReceived == y.bytesReceived && x.rttMicros == y.rttMicros;
}

// Compares only what a matched row can change; the fields that name the connection were already
// matched through IdentityKey.
bool SameRow(const ConnectionRow& a, const ConnectionRow& b) {
    return a.tcpState == b.tcpState && a.remote == b.remote && a.local == b.local &&
           SameExtras(a, b);
}

// The name is written without escaping, so callers pass only plain literal names.
void AppendNumber(std::string& out, std::string_view name, uint64_t value) {
    out += '"';
    out += name;
    out += "\":";
    out += std::to_string(value);
}

void AppendText(std::string& out, std::string_view name, std::string_view value) {
    out += '"';
    out += name;
    out += "\":";
    AppendJsonString(out, value);
}

// The connection alone: enough to name it. `full` adds what the row shows.
void AppendRow(std::string& out, const ConnectionRow& row, bool full) {
    const RowEnds e = row.Ends();
    out += '{';
    AppendText(out, "protocol", ProtocolText(row.protocol));
    out += ',';
    AppendNumber(out, "family", static_cast<uint64_t>(e.family));
    out += ',';
    AppendText(out, "local", AgentAddressText(e.family, e.localAddr));
    out += ',';
    AppendNumber(out, "local_port", e.localPort);
    out += ',';
    AppendText(out, "remote", AgentAddressText(e.family, e.remoteAddr));
    out += ',';
    AppendNumber(out, "remote_port", e.remotePort);
    if (full) {
        out += ',';
        AppendNumber(out, "state", e.state);
        out += ',';
        AppendText(out, "remote_text", row.remote);
        out += ',';
        AppendText(out, "local_text", row.local);
        if (const RowExtras* extras = row.Extras()) {
            const RowExtras& x = *extras;
            out += ',';
            AppendNumber(out, "inode", x.inode);
            if (x.owner != RowExtras::Owner::None) {
                out += ',';
                // A negative pid is written as 0, since the value is unsigned.
                AppendNumber(out, "pid", static_cast<uint64_t>(x.pid < 0 ? 0 : x.pid));
                out += ',';
                AppendText(out, "program", x.program);
            }
            if (x.hasCounters) {
                out += ',';
                AppendNumber(out, "sent", x.bytesSent);
                out += ',';
                AppendNumber(out, "received", x.bytesReceived);
                out += ',';
                AppendNumber(out, "rtt_us", x.rttMicros);
            }
        }
    }
    out += '}';
}

void AppendRows(std::string& out, std::string_view name, const ConnectionList& rows, bool full) {
    out += '"';
    out += name;
    out += "\":[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) out += ',';
        AppendRow(out, rows[i], full);
    }
    out += ']';
}

// Leaves the object open for the caller to extend. Head("list", -5) gives
// {"version":N,"type":"list","time_ms":0, with the negative time clamped to 0.
std::string Head(std::string_view type, int64_t timeMs) {
    std::string out = "{\"version\":" + std::to_string(kAgentFormatVersion) + ",\"type\":\"";
    out += type;
    out += "\",\"time_ms\":" + std::to_string(timeMs < 0 ? 0 : timeMs);
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A part takes at most three digits, so "0001.2.3.4" fails, "010" reads as 10, and "256" is
// refused. Only the first four bytes are written, part by part, so a failed parse can leave some
// of them set.
bool ParseIpv4(std::string_view text, std::array<uint8_t, 16>& address) {
    int part = 0;
    std::size_t i = 0;
    while (part < 4) {
        int value = 0, digits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 3) {
            value = value * 10 + (text[i++] - '0');
            ++digits;
        }
        if (digits == 0 || value > 255) return false;
        address[static_cast<std::size_t>(part++)] = static_cast<uint8_t>(value);
        if (part < 4) {
            if (i >= text.size() || text[i] != '.') return false;
            ++i;
        }
    }
    return i == text.size();
}

// Groups of one to four hex digits separated by ':', at most one "::" standing for the
// zero groups it leaves out.
bool ParseIpv6(std::string_view text, std::array<uint8_t, 16>& address) {
    std::vector<uint16_t> head, tail;
    bool gap = false;
    std::size_t i = 0;
    // A leading "::" is taken here, because the loop below expects a group first.
    if (text.substr(0, 2) == "::") {
        gap = true;
        i = 2;
    }
    while (i < text.size()) {
        uint32_t group = 0;
        int digits = 0;
        while (i < text.size() && HexValue(text[i]) >= 0 && digits < 4) {
            group = group * 16 + static_cast<uint32_t>(HexValue(text[i++]));
            ++digits;
        }
        if (digits == 0) return false;
        (gap ? tail : head).push_back(static_cast<uint16_t>(group));
        if (i == text.size()) break;
        if (text[i] != ':') return false;
        ++i;
        if (i < text.size() && text[i] == ':') {
            if (gap) return false;
            gap = true;
            ++i;
        } else if (i == text.size()) {
            // For example "1:" is refused, while "1::" ends the loop after opening the gap.
            return false;  // a single trailing ':'
        }
    }
    const std::size_t groups = head.size() + tail.size();
    // With a gap, at least one zero group must be left out, so eight groups plus "::" is refused.
    // Without a gap, exactly eight groups are needed.
    if (gap ? groups > 7 : groups != 8) return false;
    address.fill(0);
    const auto put = [&address](std::size_t index, uint16_t g) {
        address[2 * index] = static_cast<uint8_t>(g >> 8);
        address[2 * index + 1] = static_cast<uint8_t>(g & 0xFF);
    };
    for (std::size_t k = 0; k < head.size(); ++k) put(k, head[k]);
    // Tail groups fill the last slots: in "fe80::1", the 1 lands in group 7 and groups 1 to 6 stay
    // zero.
    for (std::size_t k = 0; k < tail.size(); ++k) put(8 - tail.size() + k, tail[k]);
    return true;
}

}  // namespace

// One pass through a map keyed by IdentityKey. When `before` has duplicate keys, emplace keeps the
// first row.
AgentChanges DiffRows(const ConnectionList& before, const ConnectionList& after) {
    std::unordered_map<std::string, const ConnectionRow*> old;
    old.reserve(before.size());
    for (const ConnectionRow& row : before) old.emplace(IdentityKey(row), &row);
    AgentChanges changes;
    for (const ConnectionRow& row : after) {
        const auto found = old.find(IdentityKey(row));
        if (found == old.end()) {
            changes.appeared.push_back(row);
            continue;
        }
        if (!SameRow(*found->second, row)) changes.changed.push_back(row);
        // Erasing the match means a second row in `after` with the same key counts as appeared.
        old.erase(found);
    }
    for (const ConnectionRow& row : before) {
        // Rows whose key was never matched went. Every `before` row sharing an unmatched key is
        // listed.
        if (old.count(IdentityKey(row)) != 0) changes.went.push_back(row);
    }
    return changes;
}

std::string AgentListLine(const ConnectionList& rows, int64_t timeMs) {
    std::string out = Head("list", timeMs);
    // A rough size per row, to avoid regrowing the string for long lists.
    out.reserve(rows.size() * 160);
    out += ',';
    AppendRows(out, "rows", rows, true);
    out += "}\n";
    return out;
}

std::string AgentChangesLine(const AgentChanges& changes, int64_t timeMs) {
    std::string out = Head("changes", timeMs);
    out += ',';
    AppendRows(out, "appeared", changes.appeared, true);
    out += ',';
    AppendRows(out, "changed", changes.changed, true);
    out += ',';
    // Rows that went are named only by their ends, not their state or extras.
    AppendRows(out, "went", changes.went, false);
    out += "}\n";
    return out;
}

// Builds an IPv4 record from the first four bytes of each address, kept in memory order.
ConnectionRecord RecordOfEnds(const RowEnds& e) {
    const auto address = [](const std::array<uint8_t, 16>& a) {
        uint32_t value = 0;
        std::memcpy(&value, a.data(), 4);
        return value;
    };
    // Network order in memory, as the tables keep it.
    const auto port = [](uint16_t p) {
        // For port 80, the bytes are 0x00 and 0x50, which on a little-endian host read back as
        // 0x5000, the network-order value.
        const std::array<uint8_t, 2> bytes{static_cast<uint8_t>(p >> 8),
                                           static_cast<uint8_t>(p & 0xFF)};
        return uint32_t{std::bit_cast<uint16_t>(bytes)};
    };
    ConnectionRecord record;
    record.localAddr = address(e.localAddr);
    record.remoteAddr = address(e.remoteAddr);
    record.localPort = port(e.localPort);
    record.remotePort = port(e.remotePort);
    // A zero remote address is flagged as having no remote address.
    record.noRemoteAddress = record.remoteAddr == 0;
    return record;
}

std::string AgentAddressText(int family, const std::array<uint8_t, 16>& address) {
    if (family == RowEnds::kIpv6) return Ipv6Text(address);
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", address[0], address[1], address[2], address[3]);
    return text;
}

bool ParseAgentAddress(int family, std::string_view text, std::array<uint8_t, 16>& address) {
    // Zeroed first so the bytes that parsing leaves alone are zero; for an IPv6 "::" gap the
    // parser zeroes them again itself.
    address.fill(0);
    return family == RowEnds::kIpv6 ? ParseIpv6(text, address) : ParseIpv4(text, address);
}

}  // namespace tarvex

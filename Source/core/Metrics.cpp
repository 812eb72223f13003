/*
 * Turns the connection list into Prometheus text: one pass over the rows counts them into ordered
 * maps keyed by label tuples, then each metric family is written as HELP and TYPE lines followed
 * by one sample per key. Map order sorts the samples by label values, so the same rows give the
 * same text. Program names are the only labels passed through MetricsLabelValue.
 */
#include "core/Metrics.h"

#include <map>
#include <tuple>

#include "core/AgentFormat.h"
#include "core/Export.h"
#include "core/Utf8.h"

namespace tarvex {

namespace {

// The kernel's names of the table's states 1..12, as the tools on the host show them.
constexpr const char* kStateLabels[13] = {
    "unknown",   "close",      "listen",  "syn_sent", "syn_recv",  "established", "fin_wait1",
    "fin_wait2", "close_wait", "closing", "last_ack", "time_wait", "delete_tcb"};

const char* StateLabel(const ConnectionRow& row) {
    if (row.protocol != kProtocolTcp) return "none";
    // Values of 13 and above read as unknown, as does 0 through the table itself.
    return row.tcpState < 13 ? kStateLabels[row.tcpState] : "unknown";
}

const char* ProtocolLabel(const ConnectionRow& row) {
    return row.protocol == kProtocolTcp ? "tcp" : "udp";
}

const char* FamilyLabel(const ConnectionRow& row) { return row.IsIpv6() ? "ipv6" : "ipv4"; }

// A TCP listener, or a UDP socket bound with no peer: a port others can reach.
bool Listening(const ConnectionRow& row) {
    if (row.protocol == kProtocolTcp) return row.tcpState == 2;
    // State 2 is listen in the label table; a non-TCP row counts as listening when its remote port
    // is 0.
    return row.Ends().remotePort == 0;
}

// Every family written here is a gauge.
void Family(std::string& out, const char* name, const char* help) {
    out += "# HELP ";
    out += name;
    out += ' ';
    out += help;
    out += "\n# TYPE ";
    out += name;
    out += " gauge\n";
}

}  // namespace

std::string MetricsLabelValue(std::string_view text) {
    std::string out;
    // Escaping runs over ValidUtf8's output, so bad bytes are replaced first and the escapes, all
    // ASCII, keep the result valid UTF-8.
    for (const char c : ValidUtf8(text)) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '"') {
            out += "\\\"";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string MetricsText(const ConnectionList& rows, bool perProgram) {
    using Key3 = std::tuple<std::string, std::string, std::string>;
    std::map<Key3, uint64_t> byState;
    std::map<std::tuple<std::string, std::string, std::string, uint16_t>, uint64_t> listening;
    std::map<std::pair<std::string, std::string>, uint64_t> byProgram;
    // Each row counts once by state, at most once as listening, and, with perProgram, once under
    // its program, which is the empty name unless the owner is known.
    for (const ConnectionRow& row : rows) {
        ++byState[{ProtocolLabel(row), FamilyLabel(row), StateLabel(row)}];
        if (Listening(row)) {
            const RowEnds e = row.Ends();
            ++listening[{ProtocolLabel(row), FamilyLabel(row),
                         AgentAddressText(e.family, e.localAddr), e.localPort}];
        }
        if (perProgram) {
            const RowExtras* extras = row.Extras();
            const bool known = extras && extras->owner == RowExtras::Owner::Known;
            ++byProgram[{known ? extras->program : std::string(), ProtocolLabel(row)}];
        }
    }

    std::string out;
    Family(out, "tarvex_connections", "Sockets listed, by protocol, address family and state.");
    // Keys come out in tuple order, protocol first, so every tcp sample precedes every udp one.
    for (const auto& [key, count] : byState) {
        const auto& [protocol, family, state] = key;
        out += "tarvex_connections{protocol=\"" + protocol + "\",family=\"" + family +
               "\",state=\"" + state + "\"} " + std::to_string(count) + "\n";
    }
    Family(out, "tarvex_listening_sockets",
           "Sockets listening for TCP connections or bound for UDP without a peer, by port.");
    for (const auto& [key, count] : listening) {
        const auto& [protocol, family, address, port] = key;
        // Two sockets bound to the same local address and port, such as two UDP sockets on port
        // 53, give one sample with count 2.
        out += "tarvex_listening_sockets{protocol=\"" + protocol + "\",family=\"" + family +
               "\",address=\"" + address + "\",port=\"" + std::to_string(port) + "\"} " +
               std::to_string(count) + "\n";
    }
    // Without perProgram the family is left out, header included.
    if (perProgram) {
        Family(out, "tarvex_program_connections",
               "Sockets listed, by the program holding them (empty: none that may be seen).");
        for (const auto& [key, count] : byProgram) {
            out += "tarvex_program_connections{program=\"" + MetricsLabelValue(key.first) +
                   "\",protocol=\"" + key.second + "\"} " + std::to_string(count) + "\n";
        }
    }
    return out;
}

}  // namespace tarvex

/*
 * Builds the extended view's IPv6 rows from socket details and describes every row's extras: its
 * holder, byte counters, round-trip time and time listed. SocketKey on a detail and on a row both
 * go through DetailKey, so a row finds its socket through a map keyed by that text. ExtrasOf fills
 * a new RowExtras through RefreshExtras, which goes through RefreshCounters, so a new row and an
 * updated one get the same fields. ExtendedReadOf decides from the list's state which extra data a
 * read asks for, and the last functions give the extended columns' texts and sort values.
 */
#include "core/ExtendedRows.h"

#include <algorithm>
#include <cstdio>

#include "core/CloseRequest.h"
#include "core/Filters.h"
#include "core/NumberTexts.h"
#include "core/ServiceTable.h"
#include "core/Utf8.h"

namespace tarvex {

namespace {

// The socket state treated as listening, for showing such a TCP socket's remote end as "*:*".
constexpr uint32_t kListening = 2;

// Group i (0 to 7) read big-endian from bytes 2i and 2i+1: bytes 0x20, 0x01 give 0x2001.
int Group(const std::array<uint8_t, 16>& a, int i) {
    return (a[static_cast<std::size_t>(2 * i)] << 8) | a[static_cast<std::size_t>(2 * i + 1)];
}

std::string Ipv4Text(const std::array<uint8_t, 16>& a) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
    return text;
}

// "[host]:service", or "host:service" for an IPv4 address or a name.
std::string Joined(std::string host, bool bracket, uint16_t port, bool serviceNames) {
    // Brackets only around a numeric IPv6 text; the port part comes from GetServiceName, and the
    // whole text is then cut by CutUtf8 to kMaxColumnText.
    std::string text = bracket ? "[" + host + "]" : std::move(host);
    text += ':';
    text += GetServiceName(port, serviceNames);
    CutUtf8(text, kMaxColumnText);
    return text;
}

bool Unspecified(const std::array<uint8_t, 16>& a) {
    for (uint8_t b : a) {
        if (b != 0) return false;
    }
    return true;
}

// The key a row of the same socket has: protocol, family, local end, and for TCP the remote
// end. A UDP row lists its local end only.
std::string DetailKey(bool tcp, int family, const std::array<uint8_t, 16>& local,
                      uint16_t localPort, const std::array<uint8_t, 16>& remote,
                      uint16_t remotePort) {
    // Layout: 'T' or 'U', the family byte, then each end's address bytes (the first 4 for IPv4)
    // and its port big-endian. An IPv4 UDP key is 8 bytes; the reserve covers the longest, a TCP
    // one with both ends.
    const std::size_t length = family == RowEnds::kIpv6 ? 16 : 4;
    std::string key;
    key.reserve(2 + 2 * (length + 2));
    key.push_back(tcp ? 'T' : 'U');
    key.push_back(static_cast<char>(family));
    const auto end = [&key, length](const std::array<uint8_t, 16>& a, uint16_t port) {
        key.append(reinterpret_cast<const char*>(a.data()), length);
        key.push_back(static_cast<char>(port >> 8));
        key.push_back(static_cast<char>(port & 0xFF));
    };
    end(local, localPort);
    if (tcp) end(remote, remotePort);
    return key;
}

}  // namespace

std::string SocketKey(const SocketDetail& d) {
    return DetailKey(d.tcp, d.family, d.localAddr, d.localPort, d.remoteAddr, d.remotePort);
}

// Built from the row's ends with the same fields, so it equals the key of the socket detail the
// row came from.
std::string SocketKey(const ConnectionRow& row) {
    const RowEnds e = row.Ends();
    return DetailKey(row.protocol == kProtocolTcp, e.family, e.localAddr, e.localPort, e.remoteAddr,
                     e.remotePort);
}

// Indexes below kBaseCount name base columns, the next ones extended columns; any other gives "".
const char* ColumnHeader(int column) {
    if (column >= 0 && column < column::kBaseCount) return kColumnHeaders[column];
    if (column >= column::kBaseCount && column < column::kExtendedCount) {
        return kExtendedColumnHeaders[column - column::kBaseCount];
    }
    return "";
}

// Example: 2001:db8:0:0:1:0:0:1 has two zero runs of length 2; the strict > keeps the first,
// giving 2001:db8::1:0:0:1. A lone zero group prints "0"; all zeros give "::".
std::string Ipv6Text(const std::array<uint8_t, 16>& address) {
    // The longest run of zero groups (two or more) becomes "::".
    int bestStart = -1, bestLength = 0;
    for (int i = 0; i < 8;) {
        if (Group(address, i) != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && Group(address, j) == 0) ++j;
        if (j - i > bestLength && j - i >= 2) {
            bestStart = i;
            bestLength = j - i;
        }
        i = j;
    }
    std::string text;
    char group[8];
    for (int i = 0; i < 8; ++i) {
        if (i == bestStart) {
            text += "::";
            // With the loop's ++i this skips the whole run; text then ends in ':', so no separator
            // is added before the next group.
            i += bestLength - 1;
            continue;
        }
        if (!text.empty() && text.back() != ':') text += ':';
        // Lower-case hex without leading zeros, at most four digits.
        std::snprintf(group, sizeof group, "%x", Group(address, i));
        text += group;
    }
    return text;
}

std::string EndpointText(const RowEnds& ends, bool local) {
    const auto& address = local ? ends.localAddr : ends.remoteAddr;
    const uint16_t port = local ? ends.localPort : ends.remotePort;
    if (ends.family == RowEnds::kIpv6) return "[" + Ipv6Text(address) + "]:" + NumberText(port);
    return Ipv4Text(address) + ":" + NumberText(port);
}

bool Ipv6RowKept(const SettingsRecord& settings, const SocketDetail& socket) {
    // UDP is kept only when showUdp is exactly 1 and the port test passes; TCP needs both the port
    // test and the state decision.
    if (!socket.tcp) return settings.showUdp == 1 && !UdpPortTestDrops(settings, socket.localPort);
    if (TcpPortTestDrops(settings, socket.localPort, socket.remotePort)) return false;
    return TcpDecisionKeeps(settings, socket.state);
}

ConnectionRow Ipv6Row(const SettingsRecord& settings, const SocketDetail& socket,
                      std::string_view remoteName, std::string_view localName) {
    const bool names = settings.serviceNames != 0;
    RowEnds ends;
    ends.localAddr = socket.localAddr;
    ends.remoteAddr = socket.remoteAddr;
    ends.localPort = socket.localPort;
    ends.remotePort = socket.remotePort;
    ends.state = socket.state;
    ConnectionRow row = Ipv6EndsRow(ends);
    row.protocol = socket.tcp ? kProtocolTcp : kProtocolUdp;

    // `bracket` is true only for a numeric address, so a resolved name is never bracketed; each
    // call sets it afresh.
    const auto host = [](const std::array<uint8_t, 16>& a, std::string_view name, bool& bracket) {
        bracket = name.empty();
        return name.empty() ? Ipv6Text(a) : std::string(name);
    };
    bool bracket = true;
    // UDP rows and listening TCP sockets with an unspecified remote address show "*:*".
    if (!socket.tcp || (socket.state == kListening && Unspecified(socket.remoteAddr))) {
        row.remote = "*:*";
    } else {
        std::string text = host(socket.remoteAddr, remoteName, bracket);
        row.remote = Joined(std::move(text), bracket, socket.remotePort, names);
    }
    // The setting replaces the local address with "localhost" whatever the address is.
    if (settings.localhostNames == 1) {
        row.local = Joined("localhost", false, socket.localPort, names);
    } else {
        std::string text = host(socket.localAddr, localName, bracket);
        row.local = Joined(std::move(text), bracket, socket.localPort, names);
    }
    return row;
}

RowExtras ExtrasOf(const SocketDetail& socket, const std::string* program, int64_t listedSinceMs) {
    RowExtras extras;
    extras.inode = socket.inode;
    extras.listedSinceMs = listedSinceMs;
    RefreshExtras(extras, socket, program);
    return extras;
}

void RefreshExtras(RowExtras& extras, const SocketDetail& socket, const std::string* program) {
    // Inode 0 means no holder; an inode with PID 0 means the holder could not be read; otherwise
    // it is known.
    if (socket.inode == 0) {
        extras.owner = RowExtras::Owner::None;
    } else if (socket.ownerPid == 0) {
        extras.owner = RowExtras::Owner::NotPermitted;
    } else {
        extras.owner = RowExtras::Owner::Known;
    }
    extras.pid = socket.ownerPid;
    // With no program found the name is empty.
    extras.program = program ? *program : std::string();
    RefreshCounters(extras, socket);
}

void RefreshCounters(RowExtras& extras, const SocketDetail& socket) {
    extras.hasCounters = socket.hasCounters;
    extras.bytesSent = socket.bytesSent;
    extras.bytesReceived = socket.bytesReceived;
    extras.rttMicros = socket.rttMicros;
}

ExtendedRead ExtendedReadOf(const ExtendedListState& state) {
    const auto shown = [&state](int column) {
        const std::vector<int>& hidden = state.hiddenColumns;
        return std::find(hidden.begin(), hidden.end(), column) == hidden.end();
    };
    const auto isCounter = [](int column) {
        return column == column::Sent || column == column::Received || column == column::Rtt;
    };
    const bool countersShown = shown(column::Sent) || shown(column::Received) || shown(column::Rtt);
    ExtendedRead read;
    // All TCP counters are read when history is on, the list is sorted by a counter column, or a
    // counter column is shown with the quick filter on. Example: only Sent shown, no such sort,
    // filter or history, so tcpCounters is false and countersOnScreen true.
    read.options.tcpCounters =
        state.history || isCounter(state.sortColumn) || (countersShown && state.quickFilter);
    read.countersOnScreen = countersShown && !read.options.tcpCounters;
    read.options.owners = state.history || shown(column::Process);
    return read;
}

namespace {

// A row without extras yet (the view just turned on) may still name a socket.
bool CountersAskable(const ConnectionRow& row) {
    const RowExtras* extras = row.Extras();
    // Only TCP; a row whose extras have inode 0 names no socket to ask about.
    return row.protocol == kProtocolTcp && (!extras || extras->inode != 0);
}

}  // namespace

// Rows that are not askable are skipped, so the result can be shorter than `rows`.
std::vector<SocketTuple> CounterSockets(std::span<const ConnectionRow* const> rows) {
    std::vector<SocketTuple> sockets;
    sockets.reserve(rows.size());
    for (const ConnectionRow* row : rows) {
        if (CountersAskable(*row)) sockets.push_back(TupleOfEnds(row->Ends()));
    }
    return sockets;
}

bool CountersMissing(std::span<const ConnectionRow* const> rows) {
    return std::any_of(rows.begin(), rows.end(), [](const ConnectionRow* row) {
        // True when some askable row has no extras yet or no counters in them.
        return CountersAskable(*row) && (!row->Extras() || !row->Extras()->hasCounters);
    });
}

// The fields RefreshExtendedValues compares index by index with the last read to skip unchanged
// sockets.
ExtrasSource SourceOf(const SocketDetail& socket) {
    return {socket.inode,     socket.bytesSent, socket.bytesReceived,
            socket.rttMicros, socket.ownerPid,  socket.hasCounters};
}

std::string ProcessText(const RowExtras& extras) {
    switch (extras.owner) {
        case RowExtras::Owner::None:
            return {};
        case RowExtras::Owner::NotPermitted:
            return "-";
        case RowExtras::Owner::Known:
            break;
    }
    // A known holder reads "name (pid)", e.g. "sshd (812)".
    return extras.program + " (" + NumberText(static_cast<uint64_t>(extras.pid)) + ")";
}

std::string RttText(uint32_t micros) {
    char text[24];
    // Milliseconds with one truncated decimal: 12345 µs gives "12.3".
    std::snprintf(text, sizeof text, "%u.%u", micros / 1000, (micros % 1000) / 100);
    return text;
}

std::string ListedText(int64_t ms) {
    // Negative times count as 0. Under an hour m:ss (754000 ms gives "12:34"), from an hour
    // h:mm:ss (3725000 ms gives "1:02:05").
    const int64_t seconds = ms < 0 ? 0 : ms / 1000;
    char text[32];
    if (seconds >= 3600) {
        std::snprintf(
            text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
            static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
    }
    return text;
}

std::string ExtendedColumnText(const ConnectionRow& row, int column, int64_t nowMs) {
    const RowExtras* extras = row.Extras();
    // A row without extras shows every extended column empty.
    if (!extras) return {};
    const RowExtras& x = *extras;
    switch (column) {
        case column::Process:
            return ProcessText(x);
        case column::Sent:
            return x.hasCounters ? ByteSizeText(x.bytesSent) : std::string();
        case column::Received:
            return x.hasCounters ? ByteSizeText(x.bytesReceived) : std::string();
        case column::Rtt:
            return x.hasCounters ? RttText(x.rttMicros) : std::string();
        case column::Listed:
            return ListedText(nowMs - x.listedSinceMs);
        default:
            return {};
    }
}

SortValue ExtendedColumnSortValue(const ConnectionRow& row, int column, int64_t nowMs) {
    const RowExtras* extras = row.Extras();
    if (!extras) return std::monostate{};
    const RowExtras& x = *extras;
    switch (column) {
        case column::Process: {
            // Only a known holder has a sort value.
            if (x.owner != RowExtras::Owner::Known) return std::monostate{};
            // The name's bytes, then the PID big-endian so it orders as a number.
            std::string key = x.program;
            // The NUL ends the name, so "ab" orders before "abc", and the big-endian PID then
            // orders the same name numerically: PID 255 (00 00 00 FF) before 256 (00 00 01 00).
            key.push_back('\0');
            for (int shift = 24; shift >= 0; shift -= 8) {
                key.push_back(static_cast<char>((static_cast<uint32_t>(x.pid) >> shift) & 0xFF));
            }
            return key;
        }
        case column::Sent:
            return x.hasCounters ? SortValue(x.bytesSent) : SortValue();
        case column::Received:
            return x.hasCounters ? SortValue(x.bytesReceived) : SortValue();
        case column::Rtt:
            return x.hasCounters ? SortValue(uint64_t{x.rttMicros}) : SortValue();
        case column::Listed:
            // Milliseconds listed, 0 if the clock went back.
            return static_cast<uint64_t>(nowMs > x.listedSinceMs ? nowMs - x.listedSinceMs : 0);
        default:
            return std::monostate{};
    }
}

}  // namespace tarvex

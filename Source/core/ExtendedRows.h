#pragma once
// The extended view's rows and columns: IPv6 rows in the bracket form, and the texts and
// values of the columns it adds.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/ConnectionRows.h"
#include "core/ExtendedSettings.h"
#include "core/ListOrder.h"
#include "core/SettingsRecord.h"
#include "platform/Platform.h"

namespace tarvex {

// Headers of the columns after the four the list always has.
inline constexpr const char* kExtendedColumnHeaders[column::kExtendedCount - column::kBaseCount] = {
    "Процесс", "Отправлено", "Получено", "RTT", "Время"};
// The connection counts' note on what they count while the extended view is on.
inline constexpr const char* kBothFamiliesNote = "IPv4+IPv6";

// The header of any of the nine columns.
const char* ColumnHeader(int column);

// An IPv6 address (16 bytes, network order) in its shortest usual text: lower-case hex, the
// longest run of two or more zero groups as "::" (the first of equal runs).
std::string Ipv6Text(const std::array<uint8_t, 16>& address);
// "[address]:port" for IPv6, "address:port" for IPv4, the port as a number.
std::string EndpointText(const RowEnds& ends, bool local);

// The key a socket and the row it stands for share: protocol, family, local end, and for TCP
// the remote end. A UDP row lists its local end only.
std::string SocketKey(const SocketDetail& socket);
std::string SocketKey(const ConnectionRow& row);

// Whether the list's filters and view mode keep an IPv6 socket's row: the same port tests,
// state choice and UDP switch as IPv4 rows (the host filters name IPv4 addresses only).
bool Ipv6RowKept(const SettingsRecord& settings, const SocketDetail& socket);
// The row of an IPv6 socket. `remoteName` / `localName`: the cached names, or empty.
ConnectionRow Ipv6Row(const SettingsRecord& settings, const SocketDetail& socket,
                      std::string_view remoteName, std::string_view localName);

// The extended values of a socket, listed since `listedSinceMs`.
RowExtras ExtrasOf(const SocketDetail& socket, const std::string* program, int64_t listedSinceMs);
// Brings the values that change while a row is listed up to date.
void RefreshExtras(RowExtras& extras, const SocketDetail& socket, const std::string* program);
// The counters alone, as the socket gives them.
void RefreshCounters(RowExtras& extras, const SocketDetail& socket);

// What RefreshExtras takes from a socket: a socket found with the same values at the same place
// of the next read needs no refresh.
struct ExtrasSource {
    uint64_t inode = 0;
    uint64_t bytesSent = 0;
    uint64_t bytesReceived = 0;
    uint32_t rttMicros = 0;
    int ownerPid = 0;
    bool hasCounters = false;
    bool operator==(const ExtrasSource&) const = default;
};
ExtrasSource SourceOf(const SocketDetail& socket);

// How the extended list stands, as far as its reads care.
struct ExtendedListState {
    std::vector<int> hiddenColumns;
    bool history = false;      // the history records every socket's counters and holder
    int sortColumn = -1;       // the column the list is sorted by; -1: the kernel's order
    bool quickFilter = false;  // text typed in the quick filter, which reads every row's texts
};

// What the extended read asks the machine for.
struct ExtendedRead {
    SnapshotOptions options;
    // The counters of the rows on screen only, asked for one by one (options.tcpCounters is
    // off then): no other row's counters are shown, sorted or filtered by.
    bool countersOnScreen = false;
};

// The holders only while "Процесс" shows. Every TCP socket's counters while the history
// records them, the list is sorted by one of them, or the quick filter reads them; else those
// of the rows on screen while a column shows them; else none.
ExtendedRead ExtendedReadOf(const ExtendedListState& state);

// The sockets of these rows whose counters can be asked for: TCP rows, except those whose
// socket has no inode (TIME_WAIT and the like have no counters).
std::vector<SocketTuple> CounterSockets(std::span<const ConnectionRow* const> rows);
// Whether one of those sockets' rows shows no counters yet.
bool CountersMissing(std::span<const ConnectionRow* const> rows);

// Texts of columns 4..8 ("Процесс" to "Время"); empty for a row without extras.
std::string ExtendedColumnText(const ConnectionRow& row, int column, int64_t nowMs);
// Their sort values: numbers as numbers, the process by name then PID, the time by its length.
SortValue ExtendedColumnSortValue(const ConnectionRow& row, int column, int64_t nowMs);

// "name (pid)", "-" for a socket we may not see the holder of, empty without a socket.
std::string ProcessText(const RowExtras& extras);
// Round-trip time in milliseconds with one decimal ("0.1", "12.5").
std::string RttText(uint32_t micros);
// How long a row has been listed: "m:ss", or "h:mm:ss" from an hour on.
std::string ListedText(int64_t ms);

}  // namespace tarvex

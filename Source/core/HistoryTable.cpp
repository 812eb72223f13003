// The history window's columns, ranges and filter.
#include "core/HistoryTable.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

#include "core/ExtendedRows.h"
#include "core/ServiceTable.h"
#include "core/Utf8.h"

namespace tarvex::history {

namespace {

constexpr int64_t kMinuteMs = 60 * 1000;
constexpr uint32_t kListening = 2;

// Copies the first four bytes unchanged, so the value keeps the byte order in which the key stores
// it.
uint32_t Ipv4Of(const std::array<uint8_t, 16>& bytes) {
    uint32_t address = 0;
    std::memcpy(&address, bytes.data(), sizeof address);
    return address;
}

bool IsZero(const std::array<uint8_t, 16>& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

// IPv4 dotted ("*" for the any-address), IPv6 in brackets as the list writes it.
std::string HostText(const std::array<uint8_t, 16>& address, int family) {
    if (family == 6) return "[" + Ipv6Text(address) + "]";
    if (IsZero(address)) return "*";
    return AddressText(Ipv4Of(address));
}

// The port is shown through GetServiceName, which is told whether service names are on. The text
// is then cut on a UTF-8 boundary to kMaxColumnText.
std::string WithPort(std::string host, uint16_t port, const SettingsRecord& settings) {
    host += ':';
    host += GetServiceName(port, settings.serviceNames != 0);
    CutUtf8(host, kMaxColumnText);
    return host;
}

// UDP sockets, and TCP listeners whose remote address is all zeros, show "*:*". Otherwise a known
// host name replaces the address text, and a remote port of 0 is left off.
std::string RemoteText(const Sighting& s, const SettingsRecord& settings) {
    const bool listener = s.key.protocol == kProtocolTcp && s.state == kListening;
    if (s.key.protocol != kProtocolTcp || (listener && IsZero(s.key.remoteAddr))) return "*:*";
    std::string host = s.hostName.empty() ? HostText(s.key.remoteAddr, s.key.family) : s.hostName;
    if (s.key.remotePort == 0) return host;
    return WithPort(std::move(host), s.key.remotePort, settings);
}

// With localhostNames == 1, every local address shows as "localhost", whatever it is. The port is
// always added.
std::string LocalText(const Sighting& s, const SettingsRecord& settings) {
    std::string host = settings.localhostNames == 1 ? std::string("localhost")
                                                    : HostText(s.key.localAddr, s.key.family);
    return WithPort(std::move(host), s.key.localPort, settings);
}

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Case is folded by tolower on single bytes, so only ASCII letters match across case; multi-byte
// UTF-8 letters must match exactly.
bool ContainsFolded(std::string_view text, std::string_view word) {
    return std::search(text.begin(), text.end(), word.begin(), word.end(),
                       [](char a, char b) { return Lower(a) == Lower(b); }) != text.end();
}

}  // namespace

// Columns before Program use the list's headers, and later ones index kHistoryHeaders from
// Program. For example, Sent (5) gives kHistoryHeaders[1]. Any column outside 0..Count-1 gives "".
const char* HistoryHeader(int column) {
    if (column >= column::Remote && column < column::Program) return kColumnHeaders[column];
    if (column >= column::Program && column < column::Count) {
        return kHistoryHeaders[column - column::Program];
    }
    return "";
}

// The fixed ranges end at nowMs. Custom puts its bounds in order, so from 500 and to 200 give
// {200, 500}.
TimeSpan SpanOf(Range range, int64_t nowMs, int64_t customFromMs, int64_t customToMs) {
    switch (range) {
        case Range::TenMinutes:
            return {nowMs - 10 * kMinuteMs, nowMs};
        case Range::Hour:
            return {nowMs - 60 * kMinuteMs, nowMs};
        case Range::Day:
            return {nowMs - 24 * 60 * kMinuteMs, nowMs};
        case Range::Custom:
            break;
    }
    return {std::min(customFromMs, customToMs), std::max(customFromMs, customToMs)};
}

// FirstSeen, LastSeen and any other column fall to default and give empty text.
std::string HistoryColumnText(const Sighting& s, int column, const SettingsRecord& settings) {
    switch (column) {
        case column::Remote:
            return RemoteText(s, settings);
        case column::Local:
            return LocalText(s, settings);
        case column::Protocol:
            return std::string(ProtocolText(s.key.protocol));
        case column::State:
            return s.key.protocol == kProtocolTcp ? std::string(StateName(s.state)) : "";
        case column::Program:
            return s.program;
        case column::Sent:
            return s.hasCounters ? std::to_string(s.bytesSent) : "";
        case column::Received:
            return s.hasCounters ? std::to_string(s.bytesReceived) : "";
        default:
            return {};
    }
}

// The filter is split on spaces only. Leading, trailing and repeated spaces are skipped, so an
// empty or all-blank filter passes every row. Each word may be found in a different text: "tcp
// 443" passes if one text holds "TCP" and another holds "443".
bool PassesQuickFilter(const std::vector<std::string>& texts, std::string_view filter) {
    std::size_t pos = 0;
    while (pos < filter.size()) {
        const std::size_t start = filter.find_first_not_of(' ', pos);
        if (start == std::string_view::npos) break;
        std::size_t end = filter.find(' ', start);
        if (end == std::string_view::npos) end = filter.size();
        const std::string_view word = filter.substr(start, end - start);
        const bool found = std::any_of(texts.begin(), texts.end(), [word](const std::string& t) {
            return ContainsFolded(t, word);
        });
        if (!found) return false;
        pos = end;
    }
    return true;
}

}  // namespace tarvex::history

// The history window's rows for the export writers.
#include "core/HistoryExport.h"

#include <cstdint>

#include "core/ExtendedRows.h"
#include "core/HistoryTable.h"

namespace tarvex::history {

namespace {

// Copies the key's ends into the form EndpointText takes. Any family other than 6 is treated as
// IPv4.
RowEnds EndsOf(const ConnectionKey& key) {
    RowEnds ends;
    ends.family = key.family == 6 ? RowEnds::kIpv6 : RowEnds::kIpv4;
    ends.localAddr = key.localAddr;
    ends.remoteAddr = key.remoteAddr;
    ends.localPort = key.localPort;
    ends.remotePort = key.remotePort;
    return ends;
}

using Row = std::vector<ExportValue>;

void AddText(Row& row, const std::string& text) {
    row.emplace_back(std::in_place_type<std::string>, text);
}

// No value where the window shows none.
void AddTextOrNone(Row& row, const std::string& text) {
    if (text.empty()) {
        row.emplace_back();
    } else {
        AddText(row, text);
    }
}

// An unknown number still adds an empty cell, so every row keeps as many cells as Headers has
// names.
void AddNumberOr(Row& row, bool known, uint64_t value) {
    if (known) {
        row.emplace_back(std::in_place_type<uint64_t>, value);
    } else {
        row.emplace_back();
    }
}

// Builds thirteen cells in the order Headers names them: each shown text, then the unresolved
// address after each end and the raw ms after each time. Both of `shown`'s pointers must be set,
// and `texts` needs at least column::Count entries. The Sent and Received texts go unused because
// the counters are written as numbers. The reserve is 9 columns + 4 extra cells = 13.
Row RowOf(const ShownRow& shown) {
    const Sighting& s = *shown.sighting;
    const std::vector<std::string>& texts = *shown.texts;
    const auto text = [&texts](int c) -> const std::string& {
        return texts[static_cast<std::size_t>(c)];
    };
    const RowEnds ends = EndsOf(s.key);
    Row row;
    row.reserve(column::Count + 4);
    AddText(row, text(column::Remote));
    // A UDP socket has no remote end.
    AddTextOrNone(row, s.key.protocol == kProtocolTcp ? EndpointText(ends, false) : "");
    AddText(row, text(column::Local));
    AddText(row, EndpointText(ends, true));
    AddText(row, text(column::Protocol));
    AddTextOrNone(row, text(column::State));
    AddTextOrNone(row, text(column::Program));
    AddNumberOr(row, s.hasCounters, s.bytesSent);
    AddNumberOr(row, s.hasCounters, s.bytesReceived);
    AddText(row, text(column::FirstSeen));
    // A negative time gives no value, so the cast cannot turn it into a huge number (-1 would
    // become 2^64-1).
    AddNumberOr(row, s.firstSeenMs >= 0, static_cast<uint64_t>(s.firstSeenMs));
    AddText(row, text(column::LastSeen));
    AddNumberOr(row, s.lastSeenMs >= 0, static_cast<uint64_t>(s.lastSeenMs));
    return row;
}

// Must stay in step with RowOf: the same thirteen cells in the same order. The suffixed names
// label the extra address and raw-time cells.
std::vector<std::string> Headers() {
    const auto header = [](int c) { return std::string(HistoryHeader(c)); };
    return {header(column::Remote),
            header(column::Remote) + export_text::kAddressSuffix,
            header(column::Local),
            header(column::Local) + export_text::kAddressSuffix,
            header(column::Protocol),
            header(column::State),
            header(column::Program),
            header(column::Sent),
            header(column::Received),
            header(column::FirstSeen),
            header(column::FirstSeen) + kEpochMsSuffix,
            header(column::LastSeen),
            header(column::LastSeen) + kEpochMsSuffix};
}

}  // namespace

// One exported row per shown row, in the order given.
ExportTable HistoryExportTableOf(const std::vector<ShownRow>& rows) {
    ExportTable table;
    table.headers = Headers();
    table.rows.reserve(rows.size());
    for (const ShownRow& shown : rows) table.rows.push_back(RowOf(shown));
    return table;
}

}  // namespace tarvex::history

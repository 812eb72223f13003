/*
 * Turns the connection list into an ExportTable of typed values and writes that table as CSV or
 * JSON text. ExportTableOf walks the chosen columns once for the headers (AddHeaders) and then
 * once per row (AddColumn); Remote, Local and Process each add two fields, so headers and values
 * line up only while both functions add the same count per column. CsvLines and JsonObjects render
 * each value through Field, which picks null, number or text by the variant's alternative; CSV
 * text also goes through CsvField for cleaning, quoting and the formula guard. ValidUtf8 stands
 * apart and repairs byte sequences that are not UTF-8.
 */
#include "core/Export.h"

#include <charconv>

#include "core/ExtendedRows.h"
#include "core/Json.h"
#include "core/ShownText.h"
#include "core/Utf8.h"

namespace tarvex {

namespace {

// std::to_chars with no format writes the shortest text that reads back as the same double, e.g.
// an RTT of 12345 µs / 1000.0 becomes "12.345".
std::string NumberField(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// Declared ahead because CsvField falls back to Field for non-text values while Field hands CSV
// text to CsvField.
std::string Field(const ExportValue& value, bool forJson);

// A text cell a spreadsheet would take for a formula (or strip to one). A lone minus is no
// formula: the list shows it for a row without a process.
bool StartsFormula(std::string_view text) {
    // "-5" or "=SUM(A1)" counts as a formula; "-" alone and the empty text do not.
    return !text.empty() &&
           std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos && text != "-";
}

std::string CsvField(const ExportValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        // The text as the window shows it: no control byte reaches the file.
        const std::string shown = ShownText(*text);
        const bool formula = StartsFormula(shown);
        // A field with no formula start and no comma, quote, CR or LF is written bare.
        if (!formula && shown.find_first_of(",\"\r\n") == std::string::npos) return shown;
        // A leading quote makes a spreadsheet keep the cell as text.
        std::string quoted = formula ? "\"'" : "\"";
        for (char c : shown) {
            // Inner quotes are doubled: a"b becomes "a""b".
            if (c == '"') quoted += '"';
            quoted += c;
        }
        return quoted + '"';
    }
    // Non-text values: no value gives an empty field, numbers are written bare.
    return Field(value, false);
}

std::string JsonString(std::string_view text) {
    std::string out;
    AppendJsonString(out, text);
    return out;
}

std::string Field(const ExportValue& value, bool forJson) {
    // The four checks cover every alternative of ExportValue, so std::get only ever sees the text
    // alternative here.
    if (std::holds_alternative<std::monostate>(value)) return forJson ? "null" : "";
    if (const auto* n = std::get_if<uint64_t>(&value)) return std::to_string(*n);
    if (const auto* d = std::get_if<double>(&value)) return NumberField(*d);
    return forJson ? JsonString(std::get<std::string>(value)) : CsvField(value);
}

ExportValue Text(std::string_view text) { return std::string(text); }

// The unresolved endpoint of a row's end; none for the remote end of a UDP row.
ExportValue RawEndpoint(const ConnectionRow& row, bool local) {
    // A UDP row has no remote endpoint, so its address field is no value (empty in CSV, null in
    // JSON).
    if (!local && row.protocol != kProtocolTcp) return {};
    return EndpointText(row.Ends(), local);
}

// Appends one column's values to `out`; a column not handled below adds nothing.
void AddColumn(const ConnectionRow& row, int column, int64_t nowMs, std::vector<ExportValue>& out) {
    const RowExtras* x = row.Extras();
    // Counters count only when extras exist and carry them; otherwise Sent, Received and RTT are
    // no value rather than zero.
    const bool counters = x && x->hasCounters;
    switch (column) {
        case column::Remote:
            out.push_back(Text(row.remote));
            out.push_back(RawEndpoint(row, false));
            return;
        case column::Local:
            out.push_back(Text(row.local));
            out.push_back(RawEndpoint(row, true));
            return;
        case column::Protocol:
            out.push_back(Text(ProtocolText(row.protocol)));
            return;
        case column::State:
            out.push_back(row.StateText().empty() ? ExportValue() : Text(row.StateText()));
            return;
        case column::Process:
            // A known holder gives its program name and PID as a number; otherwise the shown text
            // ("-" or an empty text) and no PID.
            if (x && x->owner == RowExtras::Owner::Known) {
                out.emplace_back(std::in_place_type<std::string>, x->program);
                out.emplace_back(std::in_place_type<uint64_t>, static_cast<uint64_t>(x->pid));
            } else {
                out.push_back(x ? Text(ProcessText(*x)) : ExportValue());
                out.push_back(ExportValue());
            }
            return;
        case column::Sent:
            out.push_back(counters ? ExportValue(x->bytesSent) : ExportValue());
            return;
        case column::Received:
            out.push_back(counters ? ExportValue(x->bytesReceived) : ExportValue());
            return;
        case column::Rtt:
            // Microseconds to milliseconds with the fraction kept: 1500 becomes 1.5.
            out.push_back(counters ? ExportValue(x->rttMicros / 1000.0) : ExportValue());
            return;
        case column::Listed:
            // Whole seconds listed, 0 if the clock went back: now 10500, listed since 4000 gives
            // 6.
            out.push_back(x ? ExportValue(static_cast<uint64_t>(
                                  nowMs > x->listedSinceMs ? (nowMs - x->listedSinceMs) / 1000 : 0))
                            : ExportValue());
            return;
        default:
            return;
    }
}

void AddHeaders(int column, std::vector<std::string>& out) {
    const std::string header = ColumnHeader(column);
    // An unknown column (ColumnHeader gives "") adds no header.
    if (header.empty()) return;
    out.push_back(header);
    if (column == column::Remote || column == column::Local) {
        out.push_back(header + export_text::kAddressSuffix);
    } else if (column == column::Process) {
        out.push_back(export_text::kPidHeader);
    }
}

}  // namespace

// Each byte that does not start a valid sequence is replaced on its own, so two stray bytes become
// two U+FFFD; a valid sequence is copied whole.
std::string ValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const Utf8Character c = DecodeUtf8At(text, 0);
        const std::size_t length = c.length;
        if (c.code == kNotUtf8) {
            out += "\xEF\xBF\xBD";
            text.remove_prefix(1);
            continue;
        }
        out.append(text.substr(0, length));
        text.remove_prefix(length);
    }
    return out;
}

ExportTable ExportTableOf(const ConnectionList& rows, const std::vector<int>& columns,
                          int64_t nowMs) {
    ExportTable table;
    for (int column : columns) AddHeaders(column, table.headers);
    table.rows.reserve(rows.size());
    for (const ConnectionRow& row : rows) {
        std::vector<ExportValue> values;
        // Each row gets as many values as there are headers.
        values.reserve(table.headers.size());
        for (int column : columns) AddColumn(row, column, nowMs, values);
        table.rows.push_back(std::move(values));
    }
    return table;
}

std::string CsvLines(const ExportTable& table, bool withHeader) {
    std::string out;
    // The formatter parameter lets header strings and row values share the joining; every line,
    // the last included, ends with CRLF.
    const auto line = [&out](const auto& fields, const auto& format) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) out += ',';
            out += format(fields[i]);
        }
        out += "\r\n";
    };
    // Headers go through CsvField too, so a header with a comma or a formula start is quoted like
    // any text.
    if (withHeader) line(table.headers, [](const std::string& h) { return CsvField(h); });
    for (const auto& row : table.rows) line(row, [](const ExportValue& v) { return CsvField(v); });
    return out;
}

std::string CsvText(const ExportTable& table) { return CsvLines(table, true); }

std::string JsonObjects(const ExportTable& table, bool first) {
    std::string out;
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        // Only the first object of the whole array lacks the leading comma, so parts joined in
        // order form one array.
        out += first && r == 0 ? "\n  {" : ",\n  {";
        const auto& row = table.rows[r];
        // Pairs stop at the shorter of headers and row.
        for (std::size_t i = 0; i < table.headers.size() && i < row.size(); ++i) {
            if (i > 0) out += ", ";
            out += JsonString(table.headers[i]);
            out += ": ";
            out += Field(row[i], true);
        }
        out += '}';
    }
    return out;
}

// An empty table gives "[]\n"; otherwise the closing bracket goes on its own line.
std::string JsonEnd(bool empty) { return empty ? "]\n" : "\n]\n"; }

std::string JsonText(const ExportTable& table) {
    return "[" + JsonObjects(table, true) + JsonEnd(table.rows.empty());
}

}  // namespace tarvex

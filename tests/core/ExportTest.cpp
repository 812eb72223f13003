// The export writers: RFC 4180 CSV and JSON, checked by table and read back by Python.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/Export.h"
#include "core/ExtendedRows.h"

namespace tarvex {
namespace {

struct CsvCase {
    const char* name;
    ExportValue value;
    const char* field;
};

// Each case is a one-column table with header "h", so the whole CSV is "h", CRLF, the field, CRLF.
// A field is quoted only for a comma or a double quote, and a quote inside is doubled, so say "hi"
// comes out as "say ""hi""" in quotes. Line feed and carriage return become visible symbols
// instead of forcing quotes: "a\nb" stays bare, and "a\rb," is quoted only for its trailing comma.
TEST(CsvField, QuotedOnlyWhereNeededWithQuotesDoubled) {
    for (const CsvCase& c : {
             CsvCase{"plain", std::string("abc"), "abc"},
             CsvCase{"cyrillic", std::string("Установлено"), "Установлено"},
             CsvCase{"comma", std::string("a,b"), "\"a,b\""},
             CsvCase{"quote", std::string("say \"hi\""), "\"say \"\"hi\"\"\""},
             CsvCase{"line feed", std::string("a\nb"), "a␊b"},
             CsvCase{"carriage return", std::string("a\rb,"), "\"a␍b,\""},
             CsvCase{"empty text", std::string(), ""},
             CsvCase{"no value", std::monostate{}, ""},
             CsvCase{"number", uint64_t{18446744073709551615u}, "18446744073709551615"},
             CsvCase{"fraction", 0.125, "0.125"},
             CsvCase{"bad utf-8",
                     std::string("a\xff"
                                 "b"),
                     "a\xEF\xBF\xBD"
                     "b"},
         }) {
        // ExportTable takes the header names first, then the rows, each a vector of cells.
        ExportTable table{{"h"}, {{c.value}}};
        // Every line ends in CRLF, the last one too.
        EXPECT_EQ(CsvText(table), std::string("h\r\n") + c.field + "\r\n") << c.name;
    }
}

// Texts a spreadsheet would run, from program names (anyone may name its own process) and
// from remote hosts: kept as text, and no control byte written.
TEST(CsvField, FormulasStayTextAndControlsAreShown) {
    // A text starting with =, +, - or @ gets a leading apostrophe and is then always quoted, even
    // with no comma, with inner quotes still doubled, as "=\"a\"&1" shows. Control bytes become
    // visible symbols before the first byte is checked, so a tab or return in front of = turns
    // into ␉ or ␍ and the text stays bare. A lone "-" and a negative double get no apostrophe. The
    // explicit length 10 keeps the NUL inside the test string.
    for (const CsvCase& c : {
             CsvCase{"equals", std::string("=HYPERLINK(1)"), "\"'=HYPERLINK(1)\""},
             CsvCase{"plus, pipe", std::string("+cmd|' /C calc'!A0"), "\"'+cmd|' /C calc'!A0\""},
             CsvCase{"minus", std::string("-2+3"), "\"'-2+3\""},
             CsvCase{"at", std::string("@SUM(1)"), "\"'@SUM(1)\""},
             CsvCase{"quote inside", std::string("=\"a\"&1"), "\"'=\"\"a\"\"&1\""},
             CsvCase{"comma inside", std::string("=1,2"), "\"'=1,2\""},
             CsvCase{"formula after a tab", std::string("\t=1+1"), "␉=1+1"},
             CsvCase{"formula after a return", std::string("\r=1+1"), "␍=1+1"},
             CsvCase{"nul, bell, escape",
                     std::string("a\0b\x07"
                                 "c\x1b[31m",
                                 10),
                     "a␀b␇c␛[31m"},
             CsvCase{"right-to-left override", std::string("\u202Edhss"),
                     "\xEF\xBF\xBD"
                     "dhss"},
             CsvCase{"formula not at the start", std::string("a=1"), "a=1"},
             CsvCase{"lone minus (no process)", std::string("-"), "-"},
             CsvCase{"negative number", -2.5, "-2.5"},
             CsvCase{"whole number", uint64_t{443}, "443"},
         }) {
        // A right-to-left override is not given a symbol: it becomes the same replacement
        // character that bad UTF-8 gets.
        ExportTable table{{"h"}, {{c.value}}};
        EXPECT_EQ(CsvText(table), std::string("h\r\n") + c.field + "\r\n") << c.name;
    }
}

// JSON is read by programs: texts as they are, formulas too, controls escaped as JSON has them.
TEST(JsonText, ControlsEscapedFormulasLeftAlone) {
    for (const CsvCase& c : {
             CsvCase{"formula", std::string("=HYPERLINK(1)"), "\"=HYPERLINK(1)\""},
             CsvCase{"minus", std::string("-2+3"), "\"-2+3\""},
             CsvCase{"nul, bell, escape, delete", std::string("a\0\x07\x1b\x7f", 5),
                     "\"a\\u0000\\u0007\\u001b\\u007f\""},
             CsvCase{"line breaks and tab", std::string("\r\n\t"), "\"\\r\\n\\t\""},
         }) {
        ExportTable table{{"h"}, {{c.value}}};
        // Each row is one object on its own line, indented two spaces, inside brackets, with a
        // newline after the closing bracket.
        EXPECT_EQ(JsonText(table), std::string("[\n  {\"h\": ") + c.field + "}\n]\n") << c.name;
    }
}

// Keys are escaped like values: the header b "q" becomes "b \"q\"". A backslash doubles, uint64_t
// and double are bare JSON numbers, and a monostate is null.
TEST(JsonText, ValuesAsJsonTypesAndTextEscaped) {
    ExportTable table{{"a", "b \"q\"", "c", "d"},
                      {{std::string("x\\y\n\x01"), uint64_t{7}, 1.5, std::monostate{}}}};
    EXPECT_EQ(
        JsonText(table),
        "[\n  {\"a\": \"x\\\\y\\n\\u0001\", \"b \\\"q\\\"\": 7, \"c\": 1.5, \"d\": null}\n]\n");
    // A table with no rows is an empty array on one line, and no header name appears in it.
    EXPECT_EQ(JsonText(ExportTable{{"a"}, {}}), "[]\n");
}

// Each byte that cannot start or continue a valid sequence becomes its own three-byte replacement
// character. The overlong C0 80 gives two, the encoded surrogate ED A0 80 gives three, and E2 82,
// cut off before its third byte, gives two. Valid two- and three-byte characters pass unchanged.
TEST(ValidUtf8, ReplacesWhatIsNotUtf8) {
    struct Case {
        const char* in;
        const char* out;
    };
    for (const Case& c : {
             Case{"ok Ж €", "ok Ж €"}, Case{"\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong
             Case{"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},            // surrogate
             Case{"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},                            // cut short
         }) {
        EXPECT_EQ(ValidUtf8(c.in), c.out) << c.in;
    }
}

// Two rows cover both families. One is an IPv6 TCP row with every extra filled in, and a program
// name whose comma and quotes force CSV quoting. The other is an IPv4 UDP row with no remote end,
// no counters and an owner the program may not look into.
ConnectionList SampleRows() {
    RowEnds ends;
    ::inet_pton(AF_INET6, "2001:db8::2", ends.remoteAddr.data());
    ::inet_pton(AF_INET6, "::1", ends.localAddr.data());
    // RowEnds holds ports in host order, so 443 comes out as :443, while the IPv4 record below
    // takes network order, hence htons.
    ends.remotePort = 443;
    ends.localPort = 40000;
    ends.state = 5;
    ConnectionRow v6 = Ipv6EndsRow(ends);
    v6.remote = "www.example:https";
    v6.local = "[::1]:40000";
    v6.protocol = kProtocolTcp;
    RowExtras& x = v6.SetExtras({});
    x.owner = RowExtras::Owner::Known;
    x.program = "curl, \"the\" client";
    x.pid = 4321;
    x.hasCounters = true;
    x.bytesSent = 1048576;
    x.bytesReceived = 2048;
    // Microseconds; exported as 1.25.
    x.rttMicros = 1250;
    // Listed since 0, so against the export time 90'500 the Time cell is 90: the half second is
    // dropped.
    x.listedSinceMs = 0;

    ConnectionRow udp;
    udp.remote = "*:*";
    udp.local = "localhost:domain";
    udp.protocol = kProtocolUdp;
    ::inet_pton(AF_INET, "127.0.0.1", &udp.record.localAddr);
    udp.record.localPort = htons(53);
    udp.record.noRemoteAddress = true;
    udp.SetExtras({}).owner = RowExtras::Owner::NotPermitted;
    return {v6, udp};
}

// Nine column indices give twelve headers, because Remote and Local each add an address column and
// Process adds a PID column. That is why r[7] is the PID and r[10] the RTT.
const std::vector<int> kAllColumns{0, 1, 2, 3, 4, 5, 6, 7, 8};

TEST(ExportTableOf, ShownTextsRawAddressesAndNumbers) {
    // 90'500 is the time in milliseconds that the Time column is measured against.
    const ExportTable t = ExportTableOf(SampleRows(), kAllColumns, 90'500);
    EXPECT_EQ(t.headers,
              (std::vector<std::string>{"Удаленный Ад-с", "Удаленный Ад-с: адрес", "Локальный А-с",
                                        "Локальный А-с: адрес", "Протокол", "Статус", "Процесс",
                                        "PID", "Отправлено", "Получено", "RTT", "Время"}));
    ASSERT_EQ(t.rows.size(), 2u);
    const auto& r = t.rows[0];
    ASSERT_EQ(r.size(), t.headers.size());
    // r[0] is the shown text, which may hold a name; r[1] is the raw address with its port, in
    // brackets for IPv6.
    EXPECT_EQ(std::get<std::string>(r[0]), "www.example:https");
    EXPECT_EQ(std::get<std::string>(r[1]), "[2001:db8::2]:443");
    EXPECT_EQ(std::get<std::string>(r[3]), "[::1]:40000");
    EXPECT_EQ(std::get<std::string>(r[6]), "curl, \"the\" client");
    EXPECT_EQ(std::get<uint64_t>(r[7]), 4321u);
    EXPECT_EQ(std::get<uint64_t>(r[8]), 1048576u);
    EXPECT_EQ(std::get<double>(r[10]), 1.25);
    EXPECT_EQ(std::get<uint64_t>(r[11]), 90u);
    const auto& u = t.rows[1];
    EXPECT_TRUE(std::holds_alternative<std::monostate>(u[1])) << "a UDP row has no remote end";
    EXPECT_EQ(std::get<std::string>(u[3]), "127.0.0.1:53");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(u[5])) << "no state";
    // "-" is the Process text for an owner that may not be looked into, and u[8] is empty because
    // the row has no counters.
    EXPECT_EQ(std::get<std::string>(u[6]), "-");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(u[8]));

    // Only the visible columns, in their order.
    const ExportTable some = ExportTableOf(SampleRows(), {2, 5}, 0);
    EXPECT_EQ(some.headers, (std::vector<std::string>{"Протокол", "Отправлено"}));
}

// Python's csv and json modules read the files back to the same table.
TEST(ExportReadBack, PythonReadsTheSameTable) {
    // Skips rather than fails where python3 or its csv and json modules are missing.
    if (std::system("python3 -c 'import csv, json' >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "python3 is not installed";
    }
    const ExportTable t = ExportTableOf(SampleRows(), kAllColumns, 90'500);
    // mkdtemp replaces the six X in place, so afterwards folder holds the created directory's
    // path.
    char folder[] = "/tmp/tarvex-export-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::filesystem::path dir = folder;
    // Binary mode keeps the CRLF line ends exactly as written.
    std::ofstream(dir / "t.csv", std::ios::binary) << CsvText(t);
    std::ofstream(dir / "t.json", std::ios::binary) << JsonText(t);
    // The script reads the CSV with newline="" so the csv module sees the CRLF itself. It checks
    // that each CSV cell equals Python's str of the JSON value, with an empty cell standing for
    // null. This holds only while numbers are written the way Python prints them (4321, 1.25) and
    // no sample text gets an apostrophe. It prints "same" only when every assert passes.
    std::ofstream(dir / "check.py") << R"(import csv, json, sys
d = sys.argv[1]
with open(d + "/t.csv", newline="", encoding="utf-8") as f:
    rows = list(csv.reader(f))
with open(d + "/t.json", encoding="utf-8") as f:
    objects = json.load(f)
header, body = rows[0], rows[1:]
assert len(body) == len(objects) == 2, (len(body), len(objects))
for line, obj in zip(body, objects):
    assert list(obj.keys()) == header, (list(obj.keys()), header)
    for name, text in zip(header, line):
        value = obj[name]
        expected = "" if value is None else str(value)
        assert text == expected, (name, text, value)
first = objects[0]
assert first["Удаленный Ад-с: адрес"] == "[2001:db8::2]:443"
assert first["Процесс"] == 'curl, "the" client' and first["PID"] == 4321
assert first["Отправлено"] == 1048576 and first["RTT"] == 1.25
assert objects[1]["Удаленный Ад-с: адрес"] is None
print("same")
)";
    const std::string command = "python3 " + (dir / "check.py").string() + " " + dir.string();
    std::string output;
    // If popen fails, output stays empty and the comparison below fails.
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        // A failed assert makes the script's exit status, and so pclose's result, nonzero.
        EXPECT_EQ(::pclose(pipe), 0) << output;
    }
    EXPECT_EQ(output, "same\n");
    // EXPECT does not return early, so the folder is removed whether the checks passed or not.
    std::filesystem::remove_all(dir);
}

// Output of `command` and whether it ended with 0.
bool RunCommand(const std::string& command, std::string& output) {
    // Appends to output without clearing it, so a caller that reuses the string clears it first.
    // Returns false when popen fails, leaving output untouched, and otherwise true only for exit
    // status 0.
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return false;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    return ::pclose(pipe) == 0;
}

// A spreadsheet (LibreOffice Calc, headless) opens the CSV as UTF-8 and holds the same cells:
// texts as texts, numbers as numbers. Its flat XML file is read back and compared with the
// JSON of the same table.
TEST(ExportReadBack, ASpreadsheetReadsTheSameTable) {
    // command -v succeeds only when soffice is found on PATH.
    if (std::system("command -v soffice >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "soffice is not installed (Debian: libreoffice-calc-nogui)";
    }
    const ExportTable t = ExportTableOf(SampleRows(), kAllColumns, 90'500);
    char folder[] = "/tmp/tarvex-sheet-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::filesystem::path dir = folder;
    std::ofstream(dir / "t.csv", std::ios::binary) << CsvText(t);
    std::ofstream(dir / "t.json", std::ios::binary) << JsonText(t);
    // Comma, double quote, UTF-8 (76), from line 1; a profile of its own, so no desktop
    // session's settings or lock get in the way.
    std::string output;
    // Keeping the profile inside dir lets the final remove_all take it away too. timeout stops a
    // hung conversion after 120 seconds, 2>&1 brings its error text into output for the failure
    // message, and the result t.fods lands next to t.csv.
    const std::string convert = "cd " + dir.string() +
                                " && timeout 120 soffice -env:UserInstallation=file://" +
                                dir.string() +
                                "/profile --headless --infilter=CSV:44,34,76,1 "
                                "--convert-to fods --outdir " +
                                dir.string() + " t.csv 2>&1";
    ASSERT_TRUE(RunCommand(convert, output)) << output;
    // The script takes the first sheet and expands cells repeated across columns, at most 64
    // copies each, which keeps a long run of empty cells short while covering all twelve columns.
    // Float cells become numbers, typed cells become text with paragraphs joined by line feeds,
    // and untyped cells become None. The header row is cut to the JSON key count because the sheet
    // row may carry trailing empty cells. Texts must match exactly and numbers as floats, and null
    // or empty JSON values need empty cells.
    std::ofstream(dir / "check.py") << R"(import json, sys
import xml.etree.ElementTree as ET
d = sys.argv[1]
T = "{urn:oasis:names:tc:opendocument:xmlns:table:1.0}"
O = "{urn:oasis:names:tc:opendocument:xmlns:office:1.0}"
X = "{urn:oasis:names:tc:opendocument:xmlns:text:1.0}"
sheet = ET.parse(d + "/t.fods").getroot().iter(T + "table").__next__()
rows = []
for row in sheet.iter(T + "table-row"):
    cells = []
    for cell in row.findall(T + "table-cell"):
        repeat = int(cell.get(T + "number-columns-repeated", "1"))
        kind = cell.get(O + "value-type")
        if kind == "float":
            value = float(cell.get(O + "value"))
        elif kind is None:
            value = None
        else:
            value = chr(10).join("".join(p.itertext()) for p in cell.findall(X + "p"))
        cells.extend([value] * min(repeat, 64))
    rows.append(cells)
with open(d + "/t.json", encoding="utf-8") as f:
    objects = json.load(f)
header = rows[0][:len(objects[0])]
assert header == list(objects[0].keys()), (header, list(objects[0].keys()))
for cells, obj in zip(rows[1:], objects):
    for name, cell in zip(header, cells):
        value = obj[name]
        if value is None or value == "":
            assert cell is None or cell == "", (name, cell)
        elif isinstance(value, str):
            assert cell == value, (name, cell, value)
        else:
            assert cell == float(value), (name, cell, value)
print("same")
)";
    // Drops the conversion's text so the final check sees only the script's.
    output.clear();
    EXPECT_TRUE(RunCommand("python3 " + (dir / "check.py").string() + " " + dir.string(), output))
        << output;
    EXPECT_EQ(output, "same\n");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tarvex

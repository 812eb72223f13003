// The window's reader of another host's lines, fed as a stream in pieces: what one line may
// cost is bounded, what the format does not know is passed over, and a refused line leaves
// the next one readable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/AgentReader.h"
#include "core/RemoteList.h"

namespace tarvex {
namespace {

const std::string kRow =
    R"({"protocol":"TCP","family":4,"local":"10.0.0.1","local_port":22,"remote":"0.0.0.0",)"
    R"("remote_port":0,"state":2,"remote_text":"*:*","local_text":"10.0.0.1:22"})";

std::string ListLine(const std::string& rows, const std::string& extra = "") {
    return R"({"version":1,"type":"list","time_ms":5,)" + extra + R"("rows":[)" + rows + "]}";
}

// Rows of one listener each, on ports from `first`.
std::string Rows(int count, int first = 1) {
    std::string rows;
    for (int i = 0; i < count; ++i) {
        std::string row = kRow;
        const std::string port = std::to_string(first + i);
        row.replace(row.find("\"local_port\":22"), 15, "\"local_port\":" + port);
        rows += (i ? "," : "") + row;
    }
    return rows;
}

struct Read {
    AgentLineReader::Outcome outcome;
    AgentMessage message;
    AgentLineError error;
};

// Every line of `stream`, fed in pieces of `piece` bytes.
std::vector<Read> ReadAll(const std::string& stream, std::size_t piece = 7,
                          AgentReadLimits limits = {}) {
    std::size_t at = 0;
    AgentLineReader reader(
        [&] {
            const std::string_view part = std::string_view(stream).substr(at, piece);
            at += part.size();
            return part;
        },
        limits);
    std::vector<Read> reads;
    while (true) {
        Read read{};
        read.outcome = reader.Next(read.message, read.error);
        if (read.outcome == AgentLineReader::Outcome::End) return reads;
        reads.push_back(std::move(read));
    }
}

TEST(AgentReader, LinesInAnyPiecesReadTheSame) {
    const std::string stream = ListLine(Rows(3)) + "\n\ngarbage\n" + ListLine(Rows(1)) + "\n" +
                               ListLine(Rows(2)) /* cut short by the end */;
    for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, stream.size()}) {
        SCOPED_TRACE(piece);
        const std::vector<Read> reads = ReadAll(stream, piece);
        ASSERT_EQ(reads.size(), 4u);
        EXPECT_EQ(reads[0].outcome, AgentLineReader::Outcome::Message);
        EXPECT_EQ(reads[0].message.rows.size(), 3u);
        EXPECT_EQ(reads[0].message.rows[2].Ends().localPort, 3);
        EXPECT_EQ(reads[1].outcome, AgentLineReader::Outcome::Refused);  // the empty line
        EXPECT_EQ(reads[2].outcome, AgentLineReader::Outcome::Refused);
        EXPECT_EQ(reads[3].outcome, AgentLineReader::Outcome::Message);
        EXPECT_EQ(reads[3].message.rows.size(), 1u);
    }
}

// Members the format does not know are passed over at any depth up to the bound, without
// being built: a line of mostly "junk" reads as the rows it carries.
TEST(AgentReader, UnknownMembersArePassedOver) {
    std::string junk = R"("junk":[)";
    for (int i = 0; i < 100000; ++i) junk += "0,";
    junk += R"({"a":[{"b":"c"}],"d":null}],"more":{"x":[true,false,1.5e3]},)";
    std::string row = kRow;
    row.insert(1, R"("note":{"deep":[[[["x"]]]]},"rtt_hint":-7.5,)");
    const std::vector<Read> reads = ReadAll(ListLine(row + "," + Rows(1, 80), junk) + "\n", 4096);
    ASSERT_EQ(reads.size(), 1u);
    ASSERT_EQ(reads[0].outcome, AgentLineReader::Outcome::Message) << reads[0].error.detail;
    ASSERT_EQ(reads[0].message.rows.size(), 2u);
    EXPECT_EQ(reads[0].message.rows[0].local, "10.0.0.1:22");
    EXPECT_EQ(reads[0].message.rows[1].Ends().localPort, 80);
}

// Each refused line says why and leaves the next line readable.
TEST(AgentReader, RefusesWhatItCannotTrust) {
    const auto replace = [](std::string from, std::string to) {
        std::string r = kRow;
        r.replace(r.find(from), from.size(), to);
        return ListLine(r);
    };
    // With the line's own object: sixteen levels are allowed, seventeen are not.
    const std::string atBound = std::string(15, '[') + std::string(15, ']');
    const std::string pastBound = std::string(16, '[') + std::string(16, ']');
    struct Case {
        const char* name;
        std::string line;
        const char* detail;  // part of the reason
    };
    for (const Case& c : {
             // Nesting, in members passed over too.
             Case{"nested too deep", ListLine(kRow, "\"x\":" + pastBound + ","), "nested too deep"},
             Case{"deep and never closed", "{\"x\":" + std::string(100000, '['), "nested too deep"},
             // Bytes that are not UTF-8, in a text and outside one.
             Case{"bad UTF-8 in a text", replace("\"*:*\"", "\"\xFF\xFE\""), "not JSON"},
             Case{"overlong UTF-8", replace("\"*:*\"", "\"\xC0\xAF\""), "not JSON"},
             Case{"surrogate in UTF-8", replace("\"*:*\"", "\"\xED\xA0\x80\""), "not JSON"},
             Case{"lone surrogate escape", replace("\"*:*\"", "\"\\ud83d\""), "not JSON"},
             Case{"raw byte outside a text", ListLine(kRow) + "\xC3\xA9", "not JSON"},
             // Wrong kinds of value.
             Case{"port as text", replace("\"local_port\":22", "\"local_port\":\"22\""),
                  "\"local_port\" missing or out of range"},
             Case{"text as number", replace("\"*:*\"", "7"), "\"remote_text\" missing"},
             Case{"text as object", replace("\"*:*\"", "{}"), "\"remote_text\" missing"},
             Case{"rows as object", R"({"version":1,"type":"list","time_ms":5,"rows":{}})",
                  "\"rows\" missing"},
             Case{"row as number", ListLine("1"), "a row is not an object"},
             Case{"line as array", "[1,2]", "not an object"},
             Case{"version as text", R"({"version":"1","type":"list","time_ms":5,"rows":[]})",
                  "no \"version\""},
             Case{"port as float", replace("\"local_port\":22", "\"local_port\":22.0"),
                  "out of range"},
             // Numbers out of range.
             Case{"port too big", replace("\"local_port\":22", "\"local_port\":65536"),
                  "out of range"},
             Case{"port negative", replace("\"local_port\":22", "\"local_port\":-1"),
                  "out of range"},
             Case{"state too big", replace("\"state\":2", "\"state\":13"), "out of range"},
             Case{"beyond 64 bits",
                  replace("\"state\":2", "\"state\":2,\"inode\":18446744073709551616"),
                  "out of range"},
             Case{"inode past int64",
                  replace("\"state\":2", "\"state\":2,\"inode\":9223372036854775808"),
                  "out of range"},
             Case{"huge exponent", replace("\"family\":4", "\"family\":1e999"), "not JSON"},
             Case{"time negative", R"({"version":1,"type":"list","time_ms":-1,"rows":[]})",
                  "time_ms"},
             // Cut short or broken.
             Case{"truncated in a row", ListLine(kRow).substr(0, 60), "not JSON"},
             Case{"truncated in a text", ListLine(kRow).substr(0, 150), "not JSON"},
             Case{"truncated after the rows", ListLine(kRow).substr(0, ListLine(kRow).size() - 1),
                  "not JSON"},
             Case{"text after the value", ListLine(kRow) + "x", "not JSON"},
             Case{"trailing comma", ListLine(kRow + ","), "not JSON"},
             Case{"leading zero", replace("\"local_port\":22", "\"local_port\":022"), "not JSON"},
             Case{"raw control character", replace("\"*:*\"", "\"a\tb\""), "not JSON"},
             Case{"member named twice", replace("\"state\":2", "\"state\":2,\"state\":5"),
                  "named twice"},
             Case{"line member twice",
                  R"({"version":1,"version":1,"type":"list","time_ms":5,"rows":[]})",
                  "named twice"},
             Case{"no rows", R"({"version":1,"type":"list","time_ms":5})", "\"rows\" missing"},
             Case{"unknown type", R"({"version":1,"type":"hello","time_ms":5,"rows":[]})",
                  "unknown type"},
         }) {
        SCOPED_TRACE(c.name);
        const std::vector<Read> reads = ReadAll(c.line + "\n" + ListLine(kRow) + "\n");
        ASSERT_EQ(reads.size(), 2u);
        EXPECT_EQ(reads[0].outcome, AgentLineReader::Outcome::Refused);
        EXPECT_EQ(reads[0].error.kind, AgentLineError::Kind::Malformed);
        EXPECT_NE(reads[0].error.detail.find(c.detail), std::string::npos) << reads[0].error.detail;
        // The next line is read as if nothing had come before.
        EXPECT_EQ(reads[1].outcome, AgentLineReader::Outcome::Message) << reads[1].error.detail;
        EXPECT_EQ(reads[1].message.rows.size(), 1u);
    }
    // The bound itself is allowed.
    const std::vector<Read> deepest = ReadAll(ListLine(kRow, "\"x\":" + atBound + ",") + "\n");
    ASSERT_EQ(deepest.size(), 1u);
    EXPECT_EQ(deepest[0].outcome, AgentLineReader::Outcome::Message) << deepest[0].error.detail;
}

// Another version is said as such, wherever its rows would fail.
TEST(AgentReader, AnotherVersionIsSaidAsSuch) {
    const std::vector<Read> reads =
        ReadAll(R"({"version":2,"type":"list","time_ms":5,"rows":[{"protocol":"QUIC"}]})"
                "\n"
                R"({"version":0,"type":"list","time_ms":5,"rows":[]})"
                "\n");
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].error.kind, AgentLineError::Kind::NewerVersion);
    EXPECT_EQ(reads[0].error.detail, "version 2");
    EXPECT_EQ(reads[1].error.kind, AgentLineError::Kind::OlderVersion);
}

// What one line may cost: its length, its longest string or number, its rows.
TEST(AgentReader, WhatOneLineMayCostIsBounded) {
    AgentReadLimits limits;
    limits.maxLine = 4000;
    limits.maxToken = 300;
    limits.maxRows = 5;
    struct Case {
        const char* name;
        std::string line;
        const char* detail;
    };
    for (const Case& c : {
             Case{"line too long", ListLine(Rows(30)), "line too long"},
             Case{"line without end", std::string(100000, ' '), "line too long"},
             Case{"long text", ListLine(kRow, "\"x\":\"" + std::string(301, 'a') + "\","),
                  "value too long"},
             Case{"long number", ListLine(kRow, "\"x\":" + std::string(400, '1') + ","),
                  "value too long"},
             Case{"long escapes", ListLine(kRow, "\"x\":\"" + std::string(400, '\\') + "\","),
                  "value too long"},
         }) {
        SCOPED_TRACE(c.name);
        const std::vector<Read> reads = ReadAll(c.line + "\n" + ListLine(kRow) + "\n", 64, limits);
        ASSERT_EQ(reads.size(), 2u);
        EXPECT_EQ(reads[0].outcome, AgentLineReader::Outcome::Refused);
        EXPECT_NE(reads[0].error.detail.find(c.detail), std::string::npos) << reads[0].error.detail;
        EXPECT_EQ(reads[1].outcome, AgentLineReader::Outcome::Message) << reads[1].error.detail;
    }
    // Rows past the limit are read and counted, not kept; a line of changes counts each part.
    limits.maxLine = 1 << 20;
    const std::string changes = R"({"version":1,"type":"changes","time_ms":6,"appeared":[)" +
                                Rows(8, 100) + R"(],"changed":[)" + Rows(2, 200) + R"(],"went":[)" +
                                Rows(7, 300) + "]}";
    const std::vector<Read> reads = ReadAll(ListLine(Rows(12)) + "\n" + changes + "\n", 64, limits);
    ASSERT_EQ(reads.size(), 2u);
    ASSERT_EQ(reads[0].outcome, AgentLineReader::Outcome::Message) << reads[0].error.detail;
    EXPECT_EQ(reads[0].message.rows.size(), 5u);
    EXPECT_EQ(reads[0].message.rowsLeftOut, 7u);
    ASSERT_EQ(reads[1].outcome, AgentLineReader::Outcome::Message) << reads[1].error.detail;
    EXPECT_EQ(reads[1].message.changes.appeared.size(), 5u);
    EXPECT_EQ(reads[1].message.changes.changed.size(), 2u);
    EXPECT_EQ(reads[1].message.changes.went.size(), 5u);
    EXPECT_EQ(reads[1].message.rowsLeftOut, 5u);
}

// The window holds at most its limit of a host's rows, and counts what it left out.
TEST(RemoteList, HoldsAtMostItsLimitOfRows) {
    RemoteList remote(10);
    const auto apply = [&remote](const std::string& line) {
        AgentLineError error;
        auto message = ParseAgentLine(line, error);
        ASSERT_TRUE(message) << error.detail;
        ASSERT_TRUE(remote.Apply(std::move(*message)));
    };
    apply(ListLine(Rows(8)));
    EXPECT_EQ(remote.Size(), 8u);
    EXPECT_EQ(remote.LeftOut(), 0u);
    // New rows stop at the limit; a changed row already held is still applied.
    std::string changed = kRow;
    changed.replace(changed.find("\"local_port\":22"), 15, "\"local_port\":1");
    changed.replace(changed.find("10.0.0.1:22"), 11, "renamed");
    apply(R"({"version":1,"type":"changes","time_ms":6,"appeared":[)" + Rows(5, 100) +
          R"(],"changed":[)" + changed + R"(],"went":[]})");
    EXPECT_EQ(remote.Size(), 10u);
    EXPECT_EQ(remote.LeftOut(), 3u);
    bool renamed = false;
    for (const ConnectionRow& row : remote.Rows()) renamed |= row.local == "renamed";
    EXPECT_TRUE(renamed);
    // Rows that go make room again; a new list starts the count afresh.
    apply(R"({"version":1,"type":"changes","time_ms":7,"appeared":[)" + Rows(1, 500) +
          R"(],"changed":[],"went":[)" + Rows(2, 1) + "]}");
    EXPECT_EQ(remote.Size(), 9u);
    apply(ListLine(Rows(3)));
    EXPECT_EQ(remote.Size(), 3u);
    EXPECT_EQ(remote.LeftOut(), 0u);
}

}  // namespace
}  // namespace tarvex

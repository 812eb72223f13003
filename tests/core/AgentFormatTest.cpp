/*
 * Tests the agent's one-line JSON format end to end. Rows read from a fake machine are written by
 * AgentListLine or AgentReport, parsed back by ParseAgentLine, and compared field by field.
 * AgentReport yields a full list first and then changes on each refresh. RemoteList applies those
 * lines in order and feeds a TableSource, which must rebuild the same rows the agent read. Other
 * tests feed hand-edited lines to check which are refused and with what kind, and check that
 * address text round-trips in both families.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/Agent.h"
#include "core/AgentFormat.h"
#include "core/ConnectionRead.h"
#include "core/HostCache.h"
#include "core/RemoteList.h"
#include "core/TableSource.h"
#include "fakes/FakePlatform.h"
#include "fakes/SocketDetails.h"

namespace tarvex {
namespace {

using test::V6;

// Builds one socket detail from text addresses. For family 6 the V6 helper gives the bytes.
// Otherwise inet_addr's result, already in network byte order, is copied into the first four bytes
// of each address.
SocketDetail Socket(bool tcp, int family, uint32_t state, const char* local, uint16_t lport,
                    const char* remote, uint16_t rport) {
    SocketDetail d;
    d.tcp = tcp;
    d.family = static_cast<uint8_t>(family);
    d.state = state;
    if (family == 6) {
        d.localAddr = V6(local);
        d.remoteAddr = V6(remote);
    } else {
        const uint32_t l = ::inet_addr(local), r = ::inet_addr(remote);
        std::memcpy(d.localAddr.data(), &l, 4);
        std::memcpy(d.remoteAddr.data(), &r, 4);
    }
    d.localPort = lport;
    d.remotePort = rport;
    return d;
}

// A machine with a bit of everything: listeners, connections, UDP, IPv6, holders.
struct Machine {
    test::FakePlatform platform;
    // Three TCP entries and two UDP entries give five rows, and the two IPv6 details add two more
    // when IPv6 is asked for. The TCP entry to port 80 and UDP 5353 have no matching detail, so
    // they carry no holder.
    Machine() {
        platform.tcp.entries = {
            test::Tcp(2, "0.0.0.0", 22, "0.0.0.0", 0),
            test::Tcp(5, "127.0.0.1", 40000, "127.0.0.1", 22),
            test::Tcp(11, "10.0.0.2", 40001, "93.184.216.34", 80),
        };
        platform.udp.entries = {test::Udp("0.0.0.0", 53), test::Udp("127.0.0.1", 5353)};
        std::vector<SocketDetail>& d = platform.details;
        d.push_back(Socket(true, 4, 2, "0.0.0.0", 22, "0.0.0.0", 0));
        d.back().inode = 100;
        d.back().ownerPid = 1;
        d.push_back(Socket(true, 4, 5, "127.0.0.1", 40000, "127.0.0.1", 22));
        d.back().inode = 101;
        d.back().ownerPid = 77;
        d.back().hasCounters = true;
        d.back().bytesSent = 1234;
        d.back().bytesReceived = 99;
        d.back().rttMicros = 150;
        d.push_back(Socket(false, 4, 0, "0.0.0.0", 53, "0.0.0.0", 0));
        d.back().inode = 102;  // a holder we may not see
        d.push_back(Socket(true, 6, 2, "::", 443, "::", 0));
        d.back().inode = 103;
        d.back().ownerPid = 1;
        d.push_back(Socket(true, 6, 5, "2001:db8::1", 443, "2001:db8::2", 50000));
        d.back().inode = 104;
        d.back().ownerPid = 1;
        // The quotes in the first process name must be escaped for the list line to stay one valid
        // line and read back as the same text.
        platform.processNames = {{1, "nginx \"main\""}, {77, "ssh"}};
    }
};

// Reads the fake machine the way the agent would: the request built from the options decides what
// ReadConnections collects, and AgentRows turns that result into the rows the agent sends.
ConnectionList AgentRead(Platform& platform, const AgentOptions& options) {
    ReadResult result = ReadConnections(platform, AgentReadRequest(options));
    return AgentRows(result, options);
}

// Compares every field the format carries: the texts, the ends, the raw record when present, and
// the extras. Extras present on only one side stop the whole comparison at once, since the checks
// below would otherwise dereference null.
void ExpectSameRows(const ConnectionList& a, const ConnectionList& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].remote, b[i].remote);
        EXPECT_EQ(a[i].local, b[i].local);
        EXPECT_EQ(a[i].StateText(), b[i].StateText());
        EXPECT_EQ(a[i].protocol, b[i].protocol);
        const RowEnds ea = a[i].Ends();
        const RowEnds eb = b[i].Ends();
        EXPECT_EQ(ea.family, eb.family);
        EXPECT_EQ(ea.localAddr, eb.localAddr);
        EXPECT_EQ(ea.remoteAddr, eb.remoteAddr);
        EXPECT_EQ(ea.localPort, eb.localPort);
        EXPECT_EQ(ea.remotePort, eb.remotePort);
        EXPECT_EQ(ea.state, eb.state);
        EXPECT_EQ(a[i].HasRecord(), b[i].HasRecord());
        if (a[i].HasRecord()) {
            EXPECT_EQ(a[i].record.localAddr, b[i].record.localAddr);
            EXPECT_EQ(a[i].record.localPort, b[i].record.localPort);
            EXPECT_EQ(a[i].record.remoteAddr, b[i].record.remoteAddr);
            EXPECT_EQ(a[i].record.remotePort, b[i].record.remotePort);
            EXPECT_EQ(a[i].record.noRemoteAddress, b[i].record.noRemoteAddress);
        }
        ASSERT_EQ(a[i].Extras() == nullptr, b[i].Extras() == nullptr);
        if (!a[i].Extras()) continue;
        const RowExtras& x = *a[i].Extras();
        const RowExtras& y = *b[i].Extras();
        EXPECT_EQ(x.inode, y.inode);
        EXPECT_EQ(x.owner, y.owner);
        EXPECT_EQ(x.pid, y.pid);
        EXPECT_EQ(x.program, y.program);
        EXPECT_EQ(x.hasCounters, y.hasCounters);
        EXPECT_EQ(x.bytesSent, y.bytesSent);
        EXPECT_EQ(x.bytesReceived, y.bytesReceived);
        EXPECT_EQ(x.rttMicros, y.rttMicros);
    }
}

TEST(AgentFormat, ListLineReadsBackAsTheSameRows) {
    Machine machine;
    for (const AgentOptions& options : {AgentOptions{}, AgentOptions{1000, true, false, ""},
                                        AgentOptions{1000, true, true, ""}}) {
        SCOPED_TRACE(std::to_string(options.ipv6) + std::to_string(options.process));
        const ConnectionList rows = AgentRead(machine.platform, options);
        ASSERT_EQ(rows.size(), options.ipv6 ? 7u : 5u);
        // The time in milliseconds needs more than 32 bits, so a field cut to 32 bits would not
        // read back equal.
        const std::string line = AgentListLine(rows, 1700000000123);
        ASSERT_EQ(line.back(), '\n');
        EXPECT_EQ(line.find('\n'), line.size() - 1);  // one line, whatever the texts hold
        AgentLineError error;
        // ParseAgentLine takes the line without its newline, so the last byte is cut off before
        // parsing.
        const auto message =
            ParseAgentLine(std::string_view(line).substr(0, line.size() - 1), error);
        ASSERT_TRUE(message) << error.detail;
        EXPECT_EQ(message->kind, AgentMessage::Kind::List);
        EXPECT_EQ(message->timeMs, 1700000000123);
        ExpectSameRows(message->rows, rows);
    }
}

TEST(AgentFormat, ProcessColumnNamesTheHolderOrSaysItIsHidden) {
    Machine machine;
    const ConnectionList rows = AgentRead(machine.platform, {1000, true, true, ""});
    int known = 0, hidden = 0, none = 0;
    for (const ConnectionRow& row : rows) {
        ASSERT_TRUE(row.Extras());
        switch (row.Extras()->owner) {
            case RowExtras::Owner::Known:
                ++known;
                break;
            case RowExtras::Owner::NotPermitted:
                ++hidden;
                break;
            case RowExtras::Owner::None:
                ++none;
                break;
        }
    }
    EXPECT_EQ(known, 4);   // sshd-like listener, ssh, both IPv6 sockets
    EXPECT_EQ(hidden, 1);  // UDP 53
    EXPECT_EQ(none, 2);    // TIME_WAIT and UDP 5353: no socket detail
}

TEST(AgentFormat, ChangesSayWhatAppearedChangedAndWent) {
    Machine machine;
    const AgentOptions options{1000, false, true, ""};
    AgentReport report;
    // The first call on a fresh report yields a full list. Each later call compares the new rows
    // with the ones it holds and yields only the changes.
    const std::string first = report.Next(AgentRead(machine.platform, options), 1);
    EXPECT_NE(first.find("\"type\":\"list\""), std::string::npos);

    // A connection closes, another opens, the listener changes hands, ssh sends more.
    machine.platform.tcp.entries.erase(machine.platform.tcp.entries.begin() + 2);
    machine.platform.tcp.entries.push_back(test::Tcp(3, "10.0.0.2", 40002, "10.0.0.9", 25));
    // Moving the listener's detail to pid 77 makes its holder "ssh", and the new byte count alters
    // the loopback connection. The test expects both as changed rows, listener first.
    machine.platform.details[0].ownerPid = 77;
    machine.platform.details[1].bytesSent = 5000;
    const std::string second = report.Next(AgentRead(machine.platform, options), 2);
    AgentLineError error;
    const auto message =
        ParseAgentLine(std::string_view(second).substr(0, second.size() - 1), error);
    ASSERT_TRUE(message) << error.detail;
    ASSERT_EQ(message->kind, AgentMessage::Kind::Changes);
    const AgentChanges& c = message->changes;
    ASSERT_EQ(c.appeared.size(), 1u);
    EXPECT_EQ(c.appeared[0].Ends().remotePort, 25);
    ASSERT_EQ(c.went.size(), 1u);
    EXPECT_EQ(c.went[0].Ends().remotePort, 80);
    ASSERT_EQ(c.changed.size(), 2u);
    EXPECT_EQ(c.changed[0].Extras()->program, "ssh");  // the listener
    EXPECT_EQ(c.changed[1].Extras()->bytesSent, 5000u);

    // Nothing moved: an empty change, still one line per refresh.
    const std::string third = report.Next(AgentRead(machine.platform, options), 3);
    // The same error object is reused here; only the presence of a message and its empty change
    // set are checked.
    const auto quiet = ParseAgentLine(std::string_view(third).substr(0, third.size() - 1), error);
    ASSERT_TRUE(quiet);
    EXPECT_TRUE(quiet->changes.Empty());
}

TEST(AgentFormat, RefusesLinesItCannotTrust) {
    const std::string row =
        R"({"protocol":"TCP","family":4,"local":"127.0.0.1","local_port":22,"remote":"0.0.0.0",)"
        R"("remote_port":0,"state":2,"remote_text":"*:*","local_text":"x:ssh"})";
    // Wraps rows into a version 1 list line. `head` is inserted before "rows" so extra line-level
    // members can be placed there.
    const auto list = [](const std::string& rows, const std::string& head = "") {
        return R"({"version":1,"type":"list","time_ms":5,)" + head + R"("rows":[)" + rows + "]}";
    };
    // Swaps the first occurrence of a piece of the valid row, so each case below is one edit away
    // from a line that parses.
    const auto replace = [&row](const std::string& from, const std::string& to) {
        std::string r = row;
        r.replace(r.find(from), from.size(), to);
        return r;
    };
    // The untouched row must parse, or every refusal below would prove nothing.
    ASSERT_TRUE([&] {
        AgentLineError e;
        return ParseAgentLine(list(row), e).has_value();
    }());
    using Kind = AgentLineError::Kind;
    struct Case {
        std::string line;
        Kind kind;
    };
    // Only a numeric version other than 1 gives OlderVersion or NewerVersion. A missing or text
    // version, an unknown type, a changes line without "changed", and any bad row are all
    // Malformed. For example, list("[]") puts an array where a row object belongs.
    for (const Case& c : {
             Case{"garbage", Kind::Malformed},
             Case{"[1,2]", Kind::Malformed},
             Case{R"({"type":"list","time_ms":5,"rows":[]})", Kind::Malformed},
             Case{R"({"version":0,"type":"list","time_ms":5,"rows":[]})", Kind::OlderVersion},
             Case{R"({"version":2,"type":"list","time_ms":5,"rows":[]})", Kind::NewerVersion},
             Case{R"({"version":"1","type":"list","time_ms":5,"rows":[]})", Kind::Malformed},
             Case{R"({"version":1,"type":"hello","time_ms":5,"rows":[]})", Kind::Malformed},
             Case{R"({"version":1,"type":"list","rows":[]})", Kind::Malformed},
             Case{R"({"version":1,"type":"changes","time_ms":5,"appeared":[],"went":[]})",
                  Kind::Malformed},
             Case{list("[]"), Kind::Malformed},
             Case{list(replace("\"TCP\"", "\"SCTP\"")), Kind::Malformed},
             Case{list(replace("\"family\":4", "\"family\":5")), Kind::Malformed},
             Case{list(replace("127.0.0.1", "127.0.0.256")), Kind::Malformed},
             Case{list(replace("127.0.0.1", "127.0.0")), Kind::Malformed},
             Case{list(replace("127.0.0.1", "::1")), Kind::Malformed},
             Case{list(replace("\"local_port\":22", "\"local_port\":65536")), Kind::Malformed},
             Case{list(replace("\"local_port\":22", "\"local_port\":-1")), Kind::Malformed},
             Case{list(replace("\"state\":2", "\"state\":13")), Kind::Malformed},
             Case{list(replace("\"state\":2", "\"state\":0")), Kind::Malformed},  // TCP, no state
             Case{list(replace("\"TCP\"", "\"UDP\"")), Kind::Malformed},  // UDP with a state
             Case{list(replace(",\"local_text\":\"x:ssh\"", "")), Kind::Malformed},
             Case{list(replace("\"state\":2", "\"state\":2,\"inode\":1,\"pid\":-4")),
                  Kind::Malformed},
         }) {
        // Besides the kind, each refusal must give a non-empty detail.
        AgentLineError error;
        EXPECT_FALSE(ParseAgentLine(c.line, error)) << c.line;
        EXPECT_EQ(error.kind, c.kind) << c.line;
        EXPECT_FALSE(error.detail.empty());
    }
}

TEST(AgentFormat, AddressesInBothFamilies) {
    struct Case {
        int family;
        const char* text;
        bool valid;
    };
    for (const Case& c : {
             Case{4, "0.0.0.0", true},
             Case{4, "255.255.255.255", true},
             Case{4, "1.2.3", false},
             Case{4, "1.2.3.4.5", false},
             Case{4, "1.2.3.04x", false},
             Case{4, "", false},
             Case{4, "1..2.3", false},
             Case{6, "::", true},
             Case{6, "::1", true},
             Case{6, "1::", true},
             Case{6, "2001:db8::1:0:0:1", true},
             Case{6, "fe80:0:0:abcd::1", true},
             Case{6, "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", true},
             Case{6, "1:2:3:4:5:6:7", false},
             Case{6, "1:2:3:4:5:6:7:8:9", false},
             Case{6, "1::2::3", false},
             Case{6, "12345::", false},
             Case{6, "1:", false},
             Case{6, ":1", false},
             Case{6, "g::", false},
             Case{6, "1:2:3:4:5:6:7::8", false},
         }) {
        // A valid text must read back unchanged through AgentAddressText, so every valid case is
        // written in the form the writer produces. In "fe80:0:0:abcd::1" the run of three zeros is
        // shortened rather than the run of two, as RFC 5952 has it. IPv6 cases are also checked
        // against the V6 helper's bytes.
        std::array<uint8_t, 16> address{};
        EXPECT_EQ(ParseAgentAddress(c.family, c.text, address), c.valid) << c.text;
        if (!c.valid) continue;
        EXPECT_EQ(AgentAddressText(c.family, address), c.text);
        if (c.family == 6) {
            EXPECT_EQ(address, V6(c.text));
        }
    }
}

TEST(RemoteList, ChangesApplyToTheListAndTheWindowBuildsTheSameRows) {
    Machine machine;
    const AgentOptions options{1000, true, true, ""};
    AgentReport report;
    RemoteList remote;
    // A failed ASSERT inside this lambda leaves only the lambda, so the test goes on to its later
    // checks.
    const auto deliver = [&remote](const std::string& line) {
        AgentLineError error;
        auto message = ParseAgentLine(std::string_view(line).substr(0, line.size() - 1), error);
        ASSERT_TRUE(message) << error.detail;
        ASSERT_TRUE(remote.Apply(std::move(*message)));
    };
    // Changes before any list cannot be applied.
    RemoteList empty;
    // A changes message needs a list to apply to; a fresh RemoteList holds none, so Apply returns
    // false.
    EXPECT_FALSE(empty.Apply(AgentMessage{AgentMessage::Kind::Changes, 0, {}, {}}));

    deliver(report.Next(AgentRead(machine.platform, options), 1));
    // pop_back removes the connection to port 80. With the new UDP 67 listener and the new byte
    // count, the second line carries rows that appeared, went and changed together.
    machine.platform.tcp.entries.pop_back();
    machine.platform.udp.entries.push_back(test::Udp("0.0.0.0", 67));
    machine.platform.details[1].bytesSent = 7000;
    deliver(report.Next(AgentRead(machine.platform, options), 2));
    // The report's rows are the agent's current view, and the remote list, built only from the two
    // delivered lines, must hold as many.
    EXPECT_EQ(remote.Size(), report.Rows().size());

    // The window reads the remote rows as tables, with the agent's settings: the same list.
    TableSource source(machine.platform);
    // The remote rows become a snapshot that the table source serves in place of the platform's
    // own tables.
    source.SetRemote(std::make_shared<const SocketSnapshot>(SnapshotOfRows(remote.Rows())));
    // Emptying the local tables means any row read back through the source must have come from the
    // remote snapshot.
    machine.platform.tcp.entries.clear();  // the local machine no longer matters
    machine.platform.udp.entries.clear();
    ExpectSameRows(AgentRead(source, options), report.Rows());

    // Back to this machine.
    source.SetRemote(nullptr);
    // Clearing the remote sends reads back to the platform, whose tables are now empty, so the
    // next read must return no rows.
    EXPECT_FALSE(source.Remote());
    EXPECT_TRUE(AgentRead(source, {}).empty());
}

}  // namespace
}  // namespace tarvex

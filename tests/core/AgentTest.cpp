/*
 * Tests agent mode in three steps: parsing its command line into options or an error or help
 * outcome, turning those options into a read request, and rendering connection rows as text in the
 * Prometheus exposition format. The read request asks for extended details only when the IPv6 or
 * process column is on. The rendered text has per-state, per-listener and per-program gauges, with
 * escaped label values. The local Row helper builds rows from an ends description, so the metrics
 * test can mix TCP and UDP, IPv4 and IPv6, and owned and unowned sockets.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Agent.h"
#include "core/AgentFormat.h"
#include "core/Metrics.h"

namespace tarvex {
namespace {

// With no arguments the defaults are an interval of 1000, IPv6 and process off, and no metrics
// file. A value may follow its option as the next argument or after '='. The interval 100 is
// accepted, while 99, 3600001, "1s" and "-5" are refused. Flags refuse "=yes", and an empty
// metrics path, unknown options and bare words also fail.
TEST(AgentOptions, CommandLine) {
    // Only `runs` is checked on failing cases; the other fields are compared only when options are
    // produced.
    struct Case {
        std::vector<std::string> args;
        bool runs;
        uint32_t interval;
        bool ipv6;
        bool process;
        std::string metrics;
    };
    for (const Case& c : {
             Case{{}, true, 1000, false, false, ""},
             Case{{"--interval", "250", "--ipv6"}, true, 250, true, false, ""},
             Case{{"--interval=100", "--process"}, true, 100, false, true, ""},
             Case{{"--metrics-file", "/x/t.prom", "--ipv6", "--process"},
                  true,
                  1000,
                  true,
                  true,
                  "/x/t.prom"},
             Case{{"--metrics-file=/x/t.prom"}, true, 1000, false, false, "/x/t.prom"},
             Case{{"--interval", "99"}, false, 0, false, false, ""},
             Case{{"--interval", "3600001"}, false, 0, false, false, ""},
             Case{{"--interval", "1s"}, false, 0, false, false, ""},
             Case{{"--interval", "-5"}, false, 0, false, false, ""},
             Case{{"--interval"}, false, 0, false, false, ""},
             Case{{"--metrics-file"}, false, 0, false, false, ""},
             Case{{"--metrics-file="}, false, 0, false, false, ""},
             Case{{"--ipv6=yes"}, false, 0, false, false, ""},
             Case{{"--listen", "9100"}, false, 0, false, false, ""},
             Case{{"extra"}, false, 0, false, false, ""},
         }) {
        const AgentCommandLine line = ParseAgentOptions(c.args);
        // Failure messages name only the first argument, or "(none)" for an empty list, which is
        // enough to tell the cases apart.
        const std::string trace = c.args.empty() ? "(none)" : c.args[0];
        // ASSERT stops the test here, because the checks below dereference `options` and need it
        // present.
        ASSERT_EQ(line.options.has_value(), c.runs) << trace;
        if (!c.runs) {
            EXPECT_EQ(line.exitCode, 2) << trace;
            // A refusal writes its message on `err` with the "tarvex --agent: " prefix.
            EXPECT_NE(line.err.find("tarvex --agent: "), std::string::npos);
            continue;
        }
        EXPECT_EQ(line.options->intervalMs, c.interval) << trace;
        EXPECT_EQ(line.options->ipv6, c.ipv6) << trace;
        EXPECT_EQ(line.options->process, c.process) << trace;
        EXPECT_EQ(line.options->metricsFile, c.metrics) << trace;
    }
    // --help wins even after a valid --ipv6: no options are produced, the exit code is 0, and the
    // usage text goes to `out`.
    const AgentCommandLine help = ParseAgentOptions({"--ipv6", "--help"});
    EXPECT_FALSE(help.options);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--metrics-file"), std::string::npos);
}

// Defaults give a plain Rebuild with UDP shown and viewAll set. The brace lists follow the order
// intervalMs, ipv6, process, metricsFile. IPv6 alone makes the request extended but asks for
// neither owners nor TCP counters, and process asks for owners.
TEST(AgentOptions, ReadAsksForDetailsOnlyWhenTheyAreShown) {
    const ReadRequest plain = AgentReadRequest({});
    EXPECT_EQ(plain.kind, ReadRequest::Kind::Rebuild);
    EXPECT_FALSE(plain.extended);
    EXPECT_EQ(plain.settings.showUdp, 1u);
    EXPECT_EQ(plain.settings.viewAll, 1u);
    const ReadRequest v6 = AgentReadRequest({1000, true, false, ""});
    EXPECT_TRUE(v6.extended);
    EXPECT_FALSE(v6.snapshotOptions.owners);
    EXPECT_FALSE(v6.snapshotOptions.tcpCounters);
    const ReadRequest holders = AgentReadRequest({1000, false, true, ""});
    EXPECT_TRUE(holders.extended);
    EXPECT_TRUE(holders.snapshotOptions.owners);
}

// IPv6 ends go through Ipv6EndsRow, while IPv4 ends are packed by RecordOfEnds with the state
// converted separately. A program name, when given, is attached as a Known owner.
ConnectionRow Row(int protocol, int family, uint32_t state, uint8_t local0, uint16_t port,
                  const char* program = nullptr) {
    RowEnds ends;
    ends.family = family;
    ends.state = state;
    ends.localAddr[0] = local0;
    ends.localPort = port;
    // Only state 5 gets a remote port. In the expected output below, these rows count as
    // established and stay out of the listening family.
    if (state == 5) ends.remotePort = 40000;
    ConnectionRow row;
    if (family == RowEnds::kIpv6) {
        row = Ipv6EndsRow(ends);
    } else {
        row.record = RecordOfEnds(ends);
        row.tcpState = RowStateNumber(state);
    }
    row.protocol = static_cast<int16_t>(protocol);
    if (program) {
        RowExtras extras;
        extras.owner = RowExtras::Owner::Known;
        extras.program = program;
        row.SetExtras(std::move(extras));
    }
    return row;
}

TEST(Metrics, CountsByStateListenersAndPrograms) {
    const ConnectionList rows = {
        Row(kProtocolTcp, 4, 2, 0, 22, "sshd"),     Row(kProtocolTcp, 4, 5, 127, 22, "sshd"),
        Row(kProtocolTcp, 4, 5, 127, 22, "sshd"),   Row(kProtocolTcp, 6, 2, 0, 22, "sshd"),
        Row(kProtocolUdp, 4, 0, 0, 53, "dns\"d\n"), Row(kProtocolTcp, 4, 11, 10, 5000),
    };
    // The second argument turns the per-program family on. The program name containing a quote and
    // a newline comes out escaped.
    EXPECT_EQ(MetricsText(rows, true),
              "# HELP tarvex_connections Sockets listed, by protocol, address family and state.\n"
              "# TYPE tarvex_connections gauge\n"
              "tarvex_connections{protocol=\"tcp\",family=\"ipv4\",state=\"established\"} 2\n"
              "tarvex_connections{protocol=\"tcp\",family=\"ipv4\",state=\"listen\"} 1\n"
              "tarvex_connections{protocol=\"tcp\",family=\"ipv4\",state=\"time_wait\"} 1\n"
              "tarvex_connections{protocol=\"tcp\",family=\"ipv6\",state=\"listen\"} 1\n"
              "tarvex_connections{protocol=\"udp\",family=\"ipv4\",state=\"none\"} 1\n"
              "# HELP tarvex_listening_sockets Sockets listening for TCP connections or bound "
              "for UDP without a peer, by port.\n"
              "# TYPE tarvex_listening_sockets gauge\n"
              "tarvex_listening_sockets{protocol=\"tcp\",family=\"ipv4\",address=\"0.0.0.0\","
              "port=\"22\"} 1\n"
              "tarvex_listening_sockets{protocol=\"tcp\",family=\"ipv6\",address=\"::\","
              "port=\"22\"} 1\n"
              "tarvex_listening_sockets{protocol=\"udp\",family=\"ipv4\",address=\"0.0.0.0\","
              "port=\"53\"} 1\n"
              "# HELP tarvex_program_connections Sockets listed, by the program holding them "
              "(empty: none that may be seen).\n"
              "# TYPE tarvex_program_connections gauge\n"
              "tarvex_program_connections{program=\"\",protocol=\"tcp\"} 1\n"
              "tarvex_program_connections{program=\"dns\\\"d\\n\",protocol=\"udp\"} 1\n"
              "tarvex_program_connections{program=\"sshd\",protocol=\"tcp\"} 4\n");
    // Without the process column there is no per-program family at all.
    EXPECT_EQ(MetricsText(rows, false).find("tarvex_program_connections"), std::string::npos);
}

// Backslash, quote and newline are escaped, and valid non-ASCII UTF-8 passes unchanged. The
// invalid byte 0xFF becomes the UTF-8 replacement character.
TEST(Metrics, LabelValuesAreEscapedAndValidUtf8) {
    EXPECT_EQ(MetricsLabelValue("a\\b\"c\nd"), "a\\\\b\\\"c\\nd");
    EXPECT_EQ(MetricsLabelValue("Ядро"), "Ядро");
    EXPECT_EQ(MetricsLabelValue("x\xFFy"), "x\xEF\xBF\xBDy");
}

}  // namespace
}  // namespace tarvex

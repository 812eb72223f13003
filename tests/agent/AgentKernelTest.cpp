// The agent against the real kernel, in the network namespace the test program made for
// itself: its lines against the window's list, its changes, its end, and its metrics file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "agent/AgentProcess.h"
#include "agent/AgentTestEnvironment.h"
#include "core/Agent.h"
#include "core/AgentFormat.h"
#include "core/ConnectionMonitor.h"
#include "fakes/FakeView.h"
#include "platform/LoopbackSockets.h"
#include "platform/linux/LinuxPlatform.h"

namespace tarvex::test {
namespace {

using namespace std::chrono_literals;

// Generous: the machine is shared; the agent itself answers at once.
constexpr auto kLineWait = 20s;

// Waits for one line and parses it. On no line or a line that does not parse, the failure is
// recorded and a default-built message returned, so the test carries on to its own assertions.
AgentMessage ReadMessage(AgentProcess& agent) {
    const std::optional<std::string> line = agent.ReadLine(kLineWait);
    EXPECT_TRUE(line) << "no line from the agent";
    if (!line) return {};
    AgentLineError error;
    std::optional<AgentMessage> message = ParseAgentLine(*line, error);
    // Only the first 200 characters are shown, since a first line with every socket can be very
    // long.
    EXPECT_TRUE(message) << error.detail << ": " << line->substr(0, 200);
    return message ? std::move(*message) : AgentMessage{};
}

// `port` is compared as given against Ends().localPort; the caller below passes it through ntohs
// first.
bool HasPort(const ConnectionList& rows, int protocol, uint16_t port) {
    for (const ConnectionRow& row : rows) {
        if (row.protocol == protocol && row.Ends().localPort == port) return true;
    }
    return false;
}

// Without a namespace of its own the machine's sockets would be listed too, and the exact row
// counts below could not hold.
class AgentKernelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!OwnNamespace()) GTEST_SKIP() << OwnNamespaceWhy();
    }
};

// The window's list for the same settings, read by its own monitor on the same sockets.
ConnectionList WindowList(const AgentOptions& options) {
    LinuxPlatform platform;
    FakeView view;
    SettingsRecord settings = AgentSettings();
    HostCache cache;
    ConnectionMonitor monitor(platform, view, settings, cache);
    // The extended view is switched on only when IPv6 or process columns are asked for, as the
    // agent's own request would do.
    if (options.ipv6 || options.process) {
        monitor.SetExtended(true, {AgentReadRequest(options).snapshotOptions});
    }
    monitor.RebuildConnectionList();
    ConnectionList rows = monitor.Rows();
    // IPv6 rows are dropped when --ipv6 is off, so the comparison is against IPv4 rows only.
    if (!options.ipv6) {
        std::erase_if(rows, [](const ConnectionRow& r) { return r.IsIpv6(); });
    }
    return rows;
}

TEST_F(AgentKernelTest, FirstObjectIsTheWindowsListForTheSameSettings) {
    // A bit of everything: listeners of both families, a connection, UDP sockets.
    const UniqueFd listener = Listener(AF_INET, "127.0.0.1");
    // The connection and the accepted end are two separate rows, each with its own local port.
    const UniqueFd client = ConnectTo(AF_INET, "127.0.0.1", LocalPort(listener));
    const UniqueFd served = Accept(listener);
    const UniqueFd listener6 = Listener(AF_INET6, "::1");
    const UniqueFd udp = Bound(AF_INET, SOCK_DGRAM, "127.0.0.1");
    const UniqueFd udp6 = Bound(AF_INET6, SOCK_DGRAM, "::1");

    for (const std::vector<std::string>& flags :
         {std::vector<std::string>{}, std::vector<std::string>{"--ipv6", "--process"}}) {
        SCOPED_TRACE(flags.empty() ? "plain" : "--ipv6 --process");
        AgentProcess agent(flags);
        ASSERT_TRUE(agent.Started());
        const AgentMessage first = ReadMessage(agent);
        ASSERT_EQ(first.kind, AgentMessage::Kind::List);
        // Both the IPv6 and process options follow from whether any flags were given.
        const AgentOptions options{1000, !flags.empty(), !flags.empty(), ""};
        const ConnectionList window = WindowList(options);
        ASSERT_EQ(first.rows.size(), window.size());
        // Plain gives 4 rows: the IPv4 listener, client, accepted end and UDP socket. Adding
        // --ipv6 brings in the IPv6 listener and UDP socket, for 6 rows.
        ASSERT_EQ(first.rows.size(), flags.empty() ? 4u : 6u);
        for (std::size_t i = 0; i < window.size(); ++i) {
            SCOPED_TRACE(window[i].local);
            EXPECT_EQ(first.rows[i].remote, window[i].remote);
            EXPECT_EQ(first.rows[i].local, window[i].local);
            EXPECT_EQ(first.rows[i].StateText(), window[i].StateText());
            EXPECT_EQ(first.rows[i].protocol, window[i].protocol);
            EXPECT_EQ(first.rows[i].Ends().localPort, window[i].Ends().localPort);
            EXPECT_EQ(first.rows[i].Ends().remoteAddr, window[i].Ends().remoteAddr);
            const RowExtras* agentExtras = first.rows[i].Extras();
            // Extras must be present exactly when process details were asked for, on every row.
            ASSERT_EQ(agentExtras != nullptr, options.process);
            if (options.process) {
                const RowExtras* windowExtras = window[i].Extras();
                ASSERT_TRUE(windowExtras);
                EXPECT_EQ(agentExtras->inode, windowExtras->inode);
                EXPECT_EQ(agentExtras->program, windowExtras->program);
                EXPECT_EQ(agentExtras->pid, windowExtras->pid);
            }
        }
        if (options.process) {
            // This test program holds the sockets, and the agent names it.
            EXPECT_EQ(first.rows[0].Extras()->pid, static_cast<int>(::getpid()));
        }
    }
}

TEST_F(AgentKernelTest, ReportsConnectionsThatOpenAndClose) {
    // A 100 ms interval keeps the change messages coming quickly.
    AgentProcess agent({"--interval", "100"});
    ASSERT_TRUE(agent.Started());
    ASSERT_EQ(ReadMessage(agent).kind, AgentMessage::Kind::List);

    // Held through a pointer so the listener can be closed partway through with reset().
    auto listener = std::make_unique<UniqueFd>(Listener(AF_INET, "127.0.0.1"));
    const uint16_t port = ntohs(static_cast<uint16_t>(LocalPort(*listener)));
    bool appeared = false, went = false;
    // Up to 200 change messages, each of which must be a change rather than a list, until one
    // shows the new listener's port.
    for (int i = 0; i < 200 && !appeared; ++i) {
        const AgentMessage m = ReadMessage(agent);
        ASSERT_EQ(m.kind, AgentMessage::Kind::Changes);
        appeared = HasPort(m.changes.appeared, kProtocolTcp, port);
    }
    EXPECT_TRUE(appeared);
    listener.reset();
    // The messages are not checked for kind here: only the port appearing among the gone rows
    // counts.
    for (int i = 0; i < 200 && !went; ++i)
        went = HasPort(ReadMessage(agent).changes.went, kProtocolTcp, port);
    EXPECT_TRUE(went);
}

// Each way the agent is told to end: it ends with 0, at once, though its next refresh is a
// minute away.
TEST_F(AgentKernelTest, EndsWithZeroOnTermReaderGoneAndEndOfInput) {
    enum class How { Term, ReaderGone, InputClosed };
    for (const How how : {How::Term, How::ReaderGone, How::InputClosed}) {
        SCOPED_TRACE(static_cast<int>(how));
        // With a minute between refreshes, ending within a second cannot come from a refresh
        // waking the agent.
        AgentProcess agent({"--interval", "60000"});
        ASSERT_TRUE(agent.Started());
        // Waiting for the first line ensures the agent is up and has written before it is told to
        // end.
        ASSERT_TRUE(agent.ReadLine(kLineWait));
        const auto start = std::chrono::steady_clock::now();
        switch (how) {
            case How::Term:
                agent.Signal(SIGTERM);
                break;
            case How::ReaderGone:
                agent.CloseOutput();
                break;
            case How::InputClosed:
                agent.CloseInput();
                break;
        }
        const std::optional<int> status = agent.WaitExit(1s);
        ASSERT_TRUE(status) << "still running a second later";
        // WTERMSIG is only meaningful when the process was ended by a signal, which is exactly
        // when this expectation fails.
        EXPECT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
        EXPECT_EQ(WEXITSTATUS(*status), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    }
}

TEST_F(AgentKernelTest, ReaderGoneWhileAWriteWaitsEndsItToo) {
    // Many sockets make a first line far larger than a pipe holds: the agent waits in its
    // write when the reader goes.
    std::vector<UniqueFd> sockets;
    // 2000 UDP sockets make the first line long enough to fill the pipe.
    for (int i = 0; i < 2000; ++i) sockets.push_back(Bound(AF_INET, SOCK_DGRAM, "127.0.0.1"));
    // The output is kept open but unread, so the agent blocks in its write until CloseOutput. Its
    // standard error is captured for the check at the end.
    AgentProcess agent({"--interval", "60000"},
                       {.captureErrors = true, .closeOutput = false, .inChild = {}});
    ASSERT_TRUE(agent.Started());
    // Half a second for the agent to reach the blocked write.
    std::this_thread::sleep_for(500ms);
    agent.CloseOutput();
    const std::optional<int> status = agent.WaitExit(10s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    // The reader going is the normal end of `tarvex --agent | head`: nothing to say.
    EXPECT_EQ(agent.ErrorText(5s), "");
}

// The whole file as it was read; a missing file gives an empty string.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(AgentKernelTest, MetricsFilePassesPromtoolAndIsNeverSeenHalfWritten) {
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("tarvex.prom")).toStdString();
    const UniqueFd listener = Listener(AF_INET, "127.0.0.1");
    AgentProcess agent({"--interval", "100", "--process", "--ipv6", "--metrics-file", path});
    ASSERT_TRUE(agent.Started());
    // The metrics file is read once the first line has come.
    ASSERT_TRUE(agent.ReadLine(kLineWait));

    QProcess promtool;
    // promtool reads the metrics from standard input, which the write and closeWriteChannel below
    // supply.
    promtool.start(QStringLiteral("promtool"),
                   {QStringLiteral("check"), QStringLiteral("metrics")});
    ASSERT_TRUE(promtool.waitForStarted(10000)) << "promtool is missing (scripts/deps.sh test)";
    promtool.write(QByteArray::fromStdString(FileText(path)));
    promtool.closeWriteChannel();
    ASSERT_TRUE(promtool.waitForFinished(30000));
    EXPECT_EQ(promtool.exitCode(), 0) << promtool.readAll().toStdString();
    const std::string text = FileText(path);
    EXPECT_NE(
        text.find(
            "tarvex_listening_sockets{protocol=\"tcp\",family=\"ipv4\",address=\"127.0.0.1\""),
        std::string::npos);
    EXPECT_NE(text.find("tarvex_program_connections{program=\""), std::string::npos);

    // Sockets come and go, so each write differs in length, while a reader reads the file as
    // fast as it can: every read is a whole file.
    std::atomic<bool> churning{true};
    // Each pass holds 1 to 20 listeners ((i % 20) + 1) for 10 ms, then closes them as `held`
    // leaves scope. This changes the file's length from one write to the next.
    std::thread churn([&churning] {
        for (int i = 0; i < 400 && churning; ++i) {
            std::vector<UniqueFd> held;
            for (int k = 0; k < (i % 20) + 1; ++k) held.push_back(Listener(AF_INET, "127.0.0.1"));
            std::this_thread::sleep_for(10ms);
        }
    });
    int reads = 0, torn = 0;
    const auto until = std::chrono::steady_clock::now() + 4s;
    std::string last;
    // Reads for four seconds, capped at 200,000 reads.
    while (std::chrono::steady_clock::now() < until && reads < 200000) {
        const std::string seen = FileText(path);
        ++reads;
        // A read counts as whole when it starts with the first HELP line, ends in a newline, and
        // holds the program metric's TYPE line; a cut-off or half-replaced file fails one of these
        // checks.
        const bool whole =
            seen.rfind("# HELP tarvex_connections ", 0) == 0 && !seen.empty() &&
            seen.back() == '\n' &&
            seen.find("# TYPE tarvex_program_connections gauge\n") != std::string::npos;
        if (!whole) ++torn;
        if (seen != last) last = seen;
    }
    churning = false;
    churn.join();
    // At least 100 reads are needed for zero torn reads to mean anything.
    EXPECT_GT(reads, 100);
    EXPECT_EQ(torn, 0);
    // No temporary file is left beside it once the agent is gone.
    agent.Signal(SIGTERM);
    ASSERT_TRUE(agent.WaitExit(5s));
    // Only the metrics file may remain; any temporary file the agent wrote beside it must be gone
    // once it has exited.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("tarvex.prom")});
}

}  // namespace
}  // namespace tarvex::test

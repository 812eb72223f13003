// The history while the window shows another host: it records this machine's connections
// alone, the tables of this machine read for it all the while, so a connection open through the
// attach and the return is one span and nothing of the other host reaches the file.
#include <arpa/inet.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <memory>

#include "HistoryFixture.h"
#include "core/Settings.h"
#include "fakes/TestNetworkNamespace.h"
#include "gui/history/HistoryService.h"
#include "gui/main/MainWindow.h"
#include "platform/LoopbackSockets.h"
#include "platform/linux/LinuxPlatform.h"

namespace tarvex::test {
namespace {

constexpr int kWaitMs = 60000;

// The other host's list: a listener and a connection, none of them this machine's.
const char* const kHostList =
    R"({"version":1,"type":"list","time_ms":1,"rows":[)"
    R"({"protocol":"TCP","family":4,"local":"10.9.9.9","local_port":4321,"remote":"0.0.0.0",)"
    R"("remote_port":0,"state":2,"remote_text":"*:*","local_text":"10.9.9.9:4321"},)"
    R"({"protocol":"TCP","family":4,"local":"10.9.9.9","local_port":5555,"remote":"10.8.8.8",)"
    R"("remote_port":443,"state":5,"remote_text":"10.8.8.8:443","local_text":"10.9.9.9:5555"}]})";

bool Shows(const ConnectionList& rows, uint16_t localPort) {
    for (const ConnectionRow& row : rows) {
        if (row.Ends().localPort == localPort) return true;
    }
    return false;
}

bool IsHostAddress(const std::array<uint8_t, 16>& address) {
    return address[0] == 10 && (address[1] == 9 || address[1] == 8);
}

TEST(HistoryWhileAttached, RecordsThisMachineAloneAndKeepsItsSpans) {
    TestNetworkNamespace net;
    if (!net.Entered()) GTEST_SKIP() << net.Why();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // An "ssh" whose host sends its list five times a second for a while, then ends.
    const QString ssh = dir.filePath(QStringLiteral("fake-ssh"));
    {
        std::ofstream script(ssh.toStdString());
        script << "#!/bin/sh\nfor i in $(seq 1 300); do echo '" << kHostList
               << "'; sleep 0.2; done\n";
    }
    ::chmod(ssh.toUtf8().constData(), 0755);

    const UniqueFd listener = Listener(AF_INET, "127.0.0.1");
    const UniqueFd client = ConnectTo(AF_INET, "127.0.0.1", LocalPort(listener));
    const UniqueFd server = Accept(listener);
    const uint16_t clientPort = ntohs(static_cast<uint16_t>(LocalPort(client)));
    const history::ConnectionKey key =
        history::Ipv4Key(kProtocolTcp, htonl(INADDR_LOOPBACK), LocalPort(client),
                         htonl(INADDR_LOOPBACK), LocalPort(listener));
    const QString file = dir.filePath(QStringLiteral("history.sqlite"));
    const auto rows = [&file] {
        history::HistoryDatabase db;
        std::vector<history::StoredRow> all;
        if (db.Open(file, history::HistoryDatabase::Mode::Read))
            db.Query(INT64_MIN, INT64_MAX, all);
        return all;
    };
    const auto spans = [&] {
        std::vector<history::StoredRow> mine;
        for (const history::StoredRow& row : rows()) {
            if (row.sighting.key == key) mine.push_back(row);
        }
        return mine;
    };
    // The connection's span has been seen at `atMs` or later.
    const auto seenSince = [&](int64_t atMs) {
        const std::vector<history::StoredRow> mine = spans();
        return !mine.empty() && mine.front().sighting.lastSeenMs >= atMs;
    };

    LinuxPlatform platform;
    SettingsRecord settings{};
    DefaultSettings(settings);
    settings.refreshInterval = 200;
    auto window = std::make_unique<MainWindow>(platform, settings, SettingsLoadOutcome::Loaded);
    window->extendedSettingsFile = dir.filePath(QStringLiteral("extended.ini"));
    window->historyFiles = {dir.filePath(QStringLiteral("history.ini")), file};
    window->Construct();
    window->sshProgram = ssh;
    window->History()->SetEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return seenSince(0); }, kWaitMs));

    const int64_t attached = WallClockMs();
    window->AttachToHostText(QStringLiteral("ops@web1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shows(window->Monitor().Rows(), 5555); }, kWaitMs));
    EXPECT_FALSE(Shows(window->Monitor().Rows(), clientPort));
    // This machine's tables are still read for the history while the host is shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return seenSince(attached + 1500); }, kWaitMs));

    window->DetachFromHost();
    const int64_t detached = WallClockMs();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Shows(window->Monitor().Rows(), clientPort); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return seenSince(detached + 1000); }, kWaitMs));
    window->History()->SetEnabled(false);

    const std::vector<history::StoredRow> mine = spans();
    ASSERT_EQ(mine.size(), 1u) << "the connection stayed open all the while";
    EXPECT_LT(mine.front().sighting.firstSeenMs, attached);
    EXPECT_GE(mine.front().sighting.lastSeenMs, detached + 1000);
    for (const history::StoredRow& row : rows()) {
        EXPECT_FALSE(IsHostAddress(row.sighting.key.localAddr) ||
                     IsHostAddress(row.sighting.key.remoteAddr))
            << "the other host's port " << row.sighting.key.localPort << " was recorded";
    }
    window.reset();
}

}  // namespace
}  // namespace tarvex::test

// The real window over the real kernel tables while loopback connections come and go: ticks
// far faster than reads, rebuild commands, pause and resume and selections all at once. Built
// with ThreadSanitizer by scripts/test.sh, where any race ends the run.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <thread>

#include "core/Commands.h"
#include "core/Settings.h"
#include "gui/list/ConnectionModel.h"
#include "gui/main/MainWindow.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/UniqueFd.h"

namespace tarvex::test {
namespace {

using namespace std::chrono_literals;

std::chrono::seconds StressLength() {
    const char* text = std::getenv("TARVEX_STRESS_SECONDS");
    const int seconds = text ? std::atoi(text) : 5;
    return std::chrono::seconds(seconds > 0 ? seconds : 5);
}

// Opens loopback connections and resets them again, so the TCP table changes size all the
// time; stops with the stop token.
void Churn(std::stop_token stop) {
    UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (!listener || ::bind(listener.Get(), reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        ::listen(listener.Get(), 64) != 0 ||
        ::getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        return;
    }
    std::deque<UniqueFd> open;
    const linger reset{1, 0};
    for (unsigned step = 0; !stop.stop_requested(); ++step) {
        if ((step / 20) % 2 == 0) {
            UniqueFd client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
            if (::connect(client.Get(), reinterpret_cast<sockaddr*>(&addr), len) == 0) {
                ::setsockopt(client.Get(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                open.push_back(std::move(client));
                UniqueFd server(::accept4(listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
                ::setsockopt(server.Get(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                open.push_back(std::move(server));
            }
        } else if (!open.empty()) {
            open.pop_front();
        }
        std::this_thread::sleep_for(5ms);
    }
}

TEST(ChurnStressTest, RebuildsUnderChurnKeepTheListWhole) {
    LinuxPlatform platform;
    SettingsRecord settings{};
    DefaultSettings(settings);
    settings.showUdp = 1;
    settings.refreshInterval = 10;  // many more ticks than reads: most are skipped
    settings.autoPauseOnSelect = 1;
    MainWindow window(platform, settings, SettingsLoadOutcome::Loaded);
    window.warningPresenter = [](const QString&) {};
    window.Construct();
    // Not shown: painting would start Qt's own image threads, which ThreadSanitizer cannot see
    // into (Qt is not built with it). The model, the view's layout and its scroll bars work all
    // the same.
    window.resize(600, 400);
    auto* list = window.findChild<QTableView*>(QStringLiteral("720"));
    ASSERT_NE(list, nullptr);
    QSignalSpy resets(list->model(), &QAbstractItemModel::modelReset);

    std::jthread churn(Churn);
    // The user at work: refreshes, pauses, selects and scrolls while the reads land.
    QTimer refresh;
    QObject::connect(&refresh, &QTimer::timeout, [&] { window.OnCommand(cmd::Refresh); });
    refresh.start(37);
    QTimer pause;
    bool paused = false;
    QObject::connect(&pause, &QTimer::timeout, [&] {
        window.OnCommand(paused ? cmd::Resume : cmd::Pause);
        paused = !paused;
    });
    pause.start(450);
    QTimer select;
    int step = 0;
    QObject::connect(&select, &QTimer::timeout, [&] {
        const int rows = list->model()->rowCount();
        if (rows == 0) return;
        if (++step % 3 == 0) {
            list->clearSelection();
        } else {
            list->selectRow(step % rows);
        }
        list->verticalScrollBar()->setValue(step % rows);
    });
    select.start(113);

    QTest::qWait(static_cast<int>(std::chrono::milliseconds(StressLength()).count()));
    refresh.stop();
    pause.stop();
    select.stop();
    churn.request_stop();
    churn.join();

    // Quiet again: one more rebuild shows a list that matches what the monitor holds.
    window.StopRefreshTimer();
    if (paused) window.OnCommand(cmd::Resume);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Monitor().ReadInFlight(); }, 10000));
    window.OnCommand(cmd::Refresh);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Monitor().ReadInFlight(); }, 10000));
    EXPECT_GT(resets.count(), 1);
    EXPECT_EQ(list->model()->rowCount(), static_cast<int>(window.Monitor().Rows().size()));
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        ASSERT_FALSE(list->model()->index(row, 1).data().toString().isEmpty()) << row;
    }
    window.Exit();
}

}  // namespace
}  // namespace tarvex::test

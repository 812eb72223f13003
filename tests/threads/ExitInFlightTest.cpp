// The run ends while a read is in flight: exit code 0, the settings saved once, and nothing of
// the window touched by the read when it ends (built with AddressSanitizer by scripts/test.sh).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "core/Commands.h"
#include "core/Settings.h"
#include "fakes/FakePlatform.h"
#include "gui/main/MainWindow.h"

namespace tarvex::test {
namespace {

// A platform whose TCP reads wait at a gate the test opens.
class GatedPlatform : public FakePlatform {
  public:
    TcpTable ReadTcpTableUnsorted() override {
        std::unique_lock lock(mutex_);
        ++entered_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
        return FakePlatform::ReadTcpTableUnsorted();
    }
    void Close() {
        const std::lock_guard lock(mutex_);
        open_ = false;
    }
    void Open() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Waits until a read has come to the gate `count` times in all.
    void WaitEntered(int count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return entered_ >= count; });
    }
    int Entered() {
        const std::lock_guard lock(mutex_);
        return entered_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = true;
    int entered_ = 0;
};

class ExitInFlightTest : public ::testing::Test {
  protected:
    void SetUp() override {
        DefaultSettings(settings);
        settings.refreshInterval = 3600 * 1000;
        platform.tcp.entries = {Tcp(5, "10.0.0.2", 40000, "10.0.0.9", 443)};
        window = std::make_unique<MainWindow>(platform, settings, SettingsLoadOutcome::Loaded);
        window->Construct();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Monitor().ReadInFlight(); }, 10000));
        // The next read stops at the gate.
        platform.Close();
        platform.tcp.entries.push_back(Tcp(5, "10.0.0.2", 40001, "10.0.0.9", 443));
        const int before = platform.Entered();
        window->OnCommand(cmd::Refresh);
        platform.WaitEntered(before + 1);
    }

    GatedPlatform platform;
    SettingsRecord settings{};
    std::unique_ptr<MainWindow> window;
};

TEST_F(ExitInFlightTest, ExitEndsTheLoopWithZeroAndSavesOnceWhileTheReadRuns) {
    QTimer::singleShot(0, window.get(), [this] {
        window->Exit();
        window->Exit();  // a second request (a signal after the menu) saves nothing more
    });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(platform.settingsWrites, 1);

    // The read ends after the exit: it lands on a monitor that takes nothing any more.
    auto* list = window->findChild<QTableView*>(QStringLiteral("720"));
    ASSERT_NE(list, nullptr);
    platform.Open();
    QTest::qWait(100);
    EXPECT_EQ(list->model()->rowCount(), 0);
    window.reset();
    EXPECT_EQ(platform.settingsWrites, 1);
}

TEST_F(ExitInFlightTest, WindowGoesWhileTheReadIsStillAtTheGate) {
    QTimer::singleShot(0, window.get(), [this] { window->Exit(); });
    EXPECT_EQ(QApplication::exec(), 0);
    // The destructor waits for the read; the gate opens a little later from elsewhere.
    std::jthread opener([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        platform.Open();
    });
    window.reset();
    EXPECT_EQ(platform.settingsWrites, 1);
}

}  // namespace
}  // namespace tarvex::test

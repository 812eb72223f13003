#pragma once
// A main window over scripted tables whose rows lead to the lab's hosts, with the real probe
// threads, and a timer on the UI thread that shows whether the window kept responding.

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <initializer_list>

#include "NetLab.h"
#include "gui/WindowFixture.h"
#include "gui/workers/ProbeThreads.h"

namespace tarvex::test {

// A UI-thread timer ticking every 20 ms; records the longest time between two ticks.
class UiTimerWatch {
  public:
    UiTimerWatch() {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        clock_.start();
        timer_.start();
    }
    // The longest gap so far, the one still open included.
    std::chrono::milliseconds LongestGap() const {
        return std::chrono::milliseconds(std::max(longest_, clock_.elapsed() - last_));
    }

  private:
    void Tick() {
        const qint64 now = clock_.elapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

// Far below the slowest probes here (a refused or filtered port: 1 s; a silent server: 3 s),
// far above what a loaded machine makes of a 20 ms timer.
inline constexpr std::chrono::milliseconds kResponsiveGap{500};
// Long enough for any probe to end by its own bounds.
inline constexpr int kProbeEndWaitMs = 20000;

class ProbeWindowTest : public WindowFixture {
  protected:
    void SetUp() override {
        if (!LabUnavailableReason().empty()) GTEST_SKIP() << LabUnavailableReason();
        WindowFixture::SetUp();
    }

    // A window listing one established connection to port 80 of each host.
    void BuildWith(std::initializer_list<const char*> hosts) {
        platform.tcp.entries.clear();
        uint16_t localPort = 40000;
        for (const char* host : hosts) {
            platform.tcp.entries.push_back(Tcp(5, "10.0.0.2", localPort++, host, 80));
        }
        Build();
    }

    void SelectHost(const char* host) {
        for (int row = 0; row < Model()->rowCount(); ++row) {
            const ConnectionRecord* record = window->Monitor().GetRowRecord(row);
            if (record && record->remoteAddr == Addr(host)) {
                SelectRow(row);
                return;
            }
        }
        FAIL() << "no row leads to " << host;
    }
};

}  // namespace tarvex::test

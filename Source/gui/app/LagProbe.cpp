/*
 * Measures event-loop lateness on the creating thread with a 4 ms precise timer. Each timeout
 * records how far past its period it fired and how much thread CPU time passed since the last one,
 * keeping the maximum of each per whole second of the run. The destructor writes those maxima to
 * the report file.
 */
#include "gui/app/LagProbe.h"

#include <time.h>

#include <QFile>
#include <QTextStream>
#include <algorithm>

namespace tarvex {

namespace {

// Short against a frame (16 ms), long enough to cost nothing worth naming.
constexpr std::chrono::milliseconds kPeriod{4};

int64_t ThreadCpuUs() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

}  // namespace

LagProbe::LagProbe(QString reportPath, QObject* parent)
    : QObject(parent), reportPath_(std::move(reportPath)) {
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &LagProbe::OnTimer);
    start_ = last_ = Clock::now();
    lastCpuUs_ = ThreadCpuUs();
    timer_.start(kPeriod);
}

LagProbe::~LagProbe() {
    QFile file(reportPath_);
    // When the file cannot be opened, nothing is reported.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return;
    QTextStream out(&file);
    for (std::size_t second = 0; second < worstUs_.size(); ++second) {
        out << second << ' ' << worstUs_[second] << ' ' << worstBusyUs_[second] << '\n';
    }
}

QString LagProbe::ReportPathFromEnvironment() { return qEnvironmentVariable("TARVEX_LAG_REPORT"); }

void LagProbe::OnTimer() {
    const Clock::time_point now = Clock::now();
    // A timeout 4.3 ms after the last gives 300. An early one is negative and never beats the 0 a
    // second starts with.
    const auto late =
        std::chrono::duration_cast<std::chrono::microseconds>(now - last_ - kPeriod).count();
    last_ = now;
    const int64_t cpuUs = ThreadCpuUs();
    const int64_t busy = cpuUs - lastCpuUs_;
    lastCpuUs_ = cpuUs;
    const auto second = static_cast<std::size_t>(
        std::chrono::duration_cast<std::chrono::seconds>(now - start_).count());
    // Seconds with no timeout stay 0. A loop blocked from second 1 to 4 leaves 2 and 3 at 0, and
    // the whole delay lands in second 4.
    if (worstUs_.size() <= second) {
        worstUs_.resize(second + 1, 0);
        worstBusyUs_.resize(second + 1, 0);
    }
    worstUs_[second] = std::max<int64_t>(worstUs_[second], late);
    worstBusyUs_[second] = std::max<int64_t>(worstBusyUs_[second], busy);
}

}  // namespace tarvex

#include "gui/app/LagProbe.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <cstdlib>

namespace tarvex {

namespace {

// Short against a frame (16 ms), long enough to cost nothing worth naming.
constexpr std::chrono::milliseconds kPeriod{4};

int64_t ThreadCpuUs() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

// Time spent runnable but not running, from the scheduler's counters (field 2, ns); 0 where
// the kernel keeps none.
int64_t WaitUs(const UniqueFd& schedStat) {
    char text[96] = {};
    if (!schedStat || ::pread(schedStat.Get(), text, sizeof text - 1, 0) <= 0) return 0;
    char* end = nullptr;
    std::strtoll(text, &end, 10);
    return std::strtoll(end, nullptr, 10) / 1000;
}

}  // namespace

LagProbe::LagProbe(QString reportPath, QObject* parent)
    : QObject(parent),
      reportPath_(std::move(reportPath)),
      schedStat_(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &LagProbe::OnTimer);
    start_ = last_ = Clock::now();
    lastCpuUs_ = ThreadCpuUs();
    lastWaitUs_ = WaitUs(schedStat_);
    timer_.start(kPeriod);
}

LagProbe::~LagProbe() {
    QFile file(reportPath_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return;
    QTextStream out(&file);
    for (std::size_t second = 0; second < seconds_.size(); ++second) {
        const Second& s = seconds_[second];
        out << second << ' ' << s.worstUs << ' ' << s.worstBusyUs << ' ' << s.busyInWorstUs << ' '
            << s.waitInWorstUs << '\n';
    }
}

QString LagProbe::ReportPathFromEnvironment() { return qEnvironmentVariable("TARVEX_LAG_REPORT"); }

void LagProbe::OnTimer() {
    const Clock::time_point now = Clock::now();
    const auto late =
        std::chrono::duration_cast<std::chrono::microseconds>(now - last_ - kPeriod).count();
    last_ = now;
    const int64_t cpuUs = ThreadCpuUs();
    const int64_t busy = cpuUs - lastCpuUs_;
    lastCpuUs_ = cpuUs;
    const int64_t waitUs = WaitUs(schedStat_);
    const int64_t wait = waitUs - lastWaitUs_;
    lastWaitUs_ = waitUs;
    const auto second = static_cast<std::size_t>(
        std::chrono::duration_cast<std::chrono::seconds>(now - start_).count());
    if (seconds_.size() <= second) seconds_.resize(second + 1);
    Second& s = seconds_[second];
    s.worstBusyUs = std::max(s.worstBusyUs, busy);
    if (late >= s.worstUs) s = {late, s.worstBusyUs, busy, wait};
}

}  // namespace tarvex

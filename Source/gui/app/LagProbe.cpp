#include "gui/app/LagProbe.h"

#include <QFile>
#include <QTextStream>
#include <algorithm>

namespace tarvex {

namespace {

// Short against a frame (16 ms), long enough to cost nothing worth naming.
constexpr std::chrono::milliseconds kPeriod{4};

}  // namespace

LagProbe::LagProbe(QString reportPath, QObject* parent)
    : QObject(parent), reportPath_(std::move(reportPath)) {
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &LagProbe::OnTimer);
    start_ = last_ = Clock::now();
    timer_.start(kPeriod);
}

LagProbe::~LagProbe() {
    QFile file(reportPath_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return;
    QTextStream out(&file);
    for (std::size_t second = 0; second < worstUs_.size(); ++second) {
        out << second << ' ' << worstUs_[second] << '\n';
    }
}

QString LagProbe::ReportPathFromEnvironment() {
    return qEnvironmentVariable("TARVEX_LAG_REPORT");
}

void LagProbe::OnTimer() {
    const Clock::time_point now = Clock::now();
    const auto late =
        std::chrono::duration_cast<std::chrono::microseconds>(now - last_ - kPeriod).count();
    last_ = now;
    const auto second =
        static_cast<std::size_t>(std::chrono::duration_cast<std::chrono::seconds>(now - start_).count());
    if (worstUs_.size() <= second) worstUs_.resize(second + 1, 0);
    worstUs_[second] = std::max<int64_t>(worstUs_[second], late);
}

}  // namespace tarvex

#pragma once
// How late the UI thread's event loop answers: a fine timer of that thread whose lateness is
// recorded, the worst of each second, and written out when the run ends. Beside each lateness
// the UI thread's own CPU time over it: what the program kept it busy with, as opposed to a
// machine too loaded to run it. Off unless the
// environment names a file for it (TARVEX_LAG_REPORT): it is a measuring aid, not a feature.

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <vector>

namespace tarvex {

class LagProbe : public QObject {
    Q_OBJECT

  public:
    LagProbe(QString reportPath, QObject* parent = nullptr);
    // Writes one line per second of the run: "<second> <worst lateness> <worst busy stretch>",
    // both in microseconds.
    ~LagProbe() override;

    // The file named by TARVEX_LAG_REPORT, empty when none.
    static QString ReportPathFromEnvironment();

  private:
    using Clock = std::chrono::steady_clock;
    void OnTimer();

    QString reportPath_;
    QTimer timer_;
    Clock::time_point start_;
    Clock::time_point last_;
    int64_t lastCpuUs_ = 0;
    std::vector<int64_t> worstUs_;
    std::vector<int64_t> worstBusyUs_;
};

}  // namespace tarvex

#pragma once
// The protocol statistics dialog (900): one page (IP, TCP, ICMP received or sent, UDP) chosen
// by the command that opened it, its values read again every second. Each control's object
// name is its control id.

#include <QDialog>
#include <array>

#include "core/ProtocolStatistics.h"

class QLabel;
class QTimer;

namespace tarvex {

class Platform;

class ProtocolStatsDialog : public QDialog {
    Q_OBJECT

  public:
    // `command` is one of the five statistics commands; it fixes the page.
    ProtocolStatsDialog(int command, Platform& platform, QWidget* parent = nullptr);

    int Command() const { return command_; }

    // Enter, Esc, the close box and OK all end it the same way; the reads stop with it.
    void done(int result) override;

  signals:
    // After each filling of the values (at opening and on every tick).
    void refreshed();

  private:
    void BuildControls(const StatisticsPage& page);
    void FillValues();

    const int command_;
    Platform& platform_;
    std::array<QLabel*, kStatisticsLines> values_{};
    QTimer* timer_ = nullptr;  // 1108
};

}  // namespace tarvex

#pragma once
// SIGTERM, SIGINT, SIGHUP and the end of the desktop session end the program the orderly way.
// The signal handler only writes one byte into a socket pair; the event loop reads it.

#include <signal.h>

#include <QObject>
#include <QSocketNotifier>
#include <array>
#include <functional>
#include <memory>

#include "platform/linux/UniqueFd.h"

namespace tarvex {

class SignalHandler : public QObject {
    Q_OBJECT

  public:
    // `onExit` runs on the UI thread, once per signal received or session end.
    // One handler at a time; it restores the previous signal actions when it goes.
    explicit SignalHandler(std::function<void()> onExit, QObject* parent = nullptr);
    ~SignalHandler() override;

    SignalHandler(const SignalHandler&) = delete;
    SignalHandler& operator=(const SignalHandler&) = delete;

    // False when the socket pair or the signal actions could not be set up.
    bool Installed() const { return installed_; }

    static constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};

  private:
    void OnSignalByte();

    std::function<void()> onExit_;
    UniqueFd readEnd_;
    UniqueFd writeEnd_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::array<struct sigaction, kSignals.size()> previous_{};
    bool installed_ = false;
};

}  // namespace tarvex

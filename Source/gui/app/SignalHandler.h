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

// The signal side, without Qt: made first thing in main, before anything that takes time,
// so a stop signal from then on waits in the socket pair instead of ending the process.
// Lets the stop signals through (the launcher holds them back until now). One at a time; it
// restores the previous signal actions when it goes.
class StopSignals {
  public:
    StopSignals();
    ~StopSignals();

    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // False when the socket pair or the signal actions could not be set up.
    bool Installed() const { return installed_; }
    // Readable once a signal came; each byte is one signal.
    int ReadFd() const { return readEnd_.Get(); }

    static constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};

  private:
    UniqueFd readEnd_;
    UniqueFd writeEnd_;
    std::array<struct sigaction, kSignals.size()> previous_{};
    bool installed_ = false;
};

// The Qt side: made once the application object exists.
class SignalHandler : public QObject {
    Q_OBJECT

  public:
    // `onExit` runs on the UI thread, once per signal received (those that came before this
    // handler existed included) or session end, from whichever event loop runs.
    SignalHandler(StopSignals& stopSignals, std::function<void()> onExit,
                  QObject* parent = nullptr);

    SignalHandler(const SignalHandler&) = delete;
    SignalHandler& operator=(const SignalHandler&) = delete;

  private:
    void OnSignalByte();

    StopSignals& stopSignals_;
    std::function<void()> onExit_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace tarvex

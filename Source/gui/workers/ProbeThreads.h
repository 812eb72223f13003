#pragma once
// The ping and web-query threads of the main window. Each probe runs on a named thread of its
// own with its target by value and sends its result back to the UI thread as a signal.

#include <QList>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

#include "platform/Probes.h"

class QThread;

namespace tarvex {

// The ping's measurement: one echo with at most 128 hops, bounded. Any thread.
PingMeasurement PingHost(uint32_t address, const StopSignal& stop);

class ProbeThreads : public QObject {
    Q_OBJECT

  public:
    explicit ProbeThreads(QObject* parent = nullptr);
    // Stops what still runs (StopAll with the exit bound).
    ~ProbeThreads() override;

    // Pings `address`; PingDone follows on this object's thread.
    void StartPing(uint32_t address);
    // Queries the web server of `address`; WebQueryDone follows on this object's thread.
    void StartWebQuery(uint32_t address);

    // Raises the stop for every probe and waits for their threads, at most `bound` in all.
    // Afterwards no result is delivered and no probe starts. False when a thread did not end
    // in time: it is left to end alone, holding nothing of this object's.
    bool StopAll(std::chrono::milliseconds bound);
    // Probe threads started and not yet ended, those left to end alone included.
    int Running() const;

  signals:
    void PingDone(uint32_t address, const tarvex::PingMeasurement& measurement);
    void WebQueryDone(uint32_t address, const tarvex::WebServerReply& reply);

  private:
    struct Shared;

    void Launch(const QString& name, std::function<void(Shared&)> work);
    void Forget(QThread* thread);

    std::shared_ptr<Shared> shared_;
    QList<QThread*> threads_;
    // Threads that outlived StopAll's wait: never deleted, as deleting a running thread
    // would end the process.
    QList<QThread*> abandoned_;
    bool stopped_ = false;
};

// How long the window's end waits for probes in flight.
inline constexpr std::chrono::milliseconds kProbeStopBound{1000};

}  // namespace tarvex

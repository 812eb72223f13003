#include "gui/workers/ProbeThreads.h"

#include <QDeadlineTimer>
#include <QThread>
#include <mutex>

namespace tarvex {

// What a probe thread holds: the stop it watches and the way back to the UI thread. Both
// outlive the ProbeThreads object for as long as a thread still runs.
struct ProbeThreads::Shared {
    StopSignal stop;
    std::mutex mutex;
    ProbeThreads* receiver = nullptr;  // null once stopped

    // Runs `apply` on the receiver's thread, unless the probes were stopped.
    void Deliver(std::function<void(ProbeThreads&)> apply) {
        const std::lock_guard lock(mutex);
        if (!receiver) return;
        ProbeThreads* target = receiver;
        QMetaObject::invokeMethod(
            target,
            [target, apply = std::move(apply)] {
                if (!target->stopped_) apply(*target);
            },
            Qt::QueuedConnection);
    }
};

PingMeasurement PingHost(uint32_t address, const StopSignal& stop) {
    return GetRttAndHopCount(address, kPingMaxHops, kPingBound, stop);
}

ProbeThreads::ProbeThreads(QObject* parent) : QObject(parent), shared_(std::make_shared<Shared>()) {
    shared_->receiver = this;
}

ProbeThreads::~ProbeThreads() { StopAll(kProbeStopBound); }

void ProbeThreads::StartPing(uint32_t address) {
    Launch(QStringLiteral("ping"), [address](Shared& shared) {
        const PingMeasurement measurement = PingHost(address, shared.stop);
        shared.Deliver([address, measurement](ProbeThreads& probes) {
            emit probes.PingDone(address, measurement);
        });
    });
}

void ProbeThreads::StartWebQuery(uint32_t address) {
    Launch(QStringLiteral("web query"), [address](Shared& shared) {
        WebServerReply reply = WebServerQuery(address, shared.stop);
        shared.Deliver([address, reply = std::move(reply)](ProbeThreads& probes) {
            emit probes.WebQueryDone(address, reply);
        });
    });
}

void ProbeThreads::Launch(const QString& name, std::function<void(Shared&)> work) {
    if (stopped_) return;
    // The thread owns a share of the state, never this object.
    QThread* thread =
        QThread::create([shared = shared_, work = std::move(work)] { work(*shared); });
    thread->setObjectName(name);
    connect(thread, &QThread::finished, this, [this, thread] { Forget(thread); });
    threads_.append(thread);
    thread->start();
}

void ProbeThreads::Forget(QThread* thread) {
    // StopAll may have dealt with it already.
    if (!threads_.removeOne(thread)) return;
    thread->wait();
    delete thread;
}

bool ProbeThreads::StopAll(std::chrono::milliseconds bound) {
    stopped_ = true;
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->receiver = nullptr;
    }
    shared_->stop.Raise();
    const QDeadlineTimer deadline(bound);
    bool allEnded = true;
    for (QThread* thread : std::exchange(threads_, {})) {
        thread->disconnect(this);
        if (thread->wait(deadline)) {
            delete thread;
        } else {
            abandoned_.append(thread);
            allEnded = false;
        }
    }
    return allEnded;
}

int ProbeThreads::Running() const {
    int running = 0;
    for (const QList<QThread*>* list : {&threads_, &abandoned_}) {
        for (const QThread* thread : *list) {
            if (!thread->isFinished()) ++running;
        }
    }
    return running;
}

}  // namespace tarvex

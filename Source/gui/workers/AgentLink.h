#pragma once
// The stream of another host's agent: ssh runs as a child process on a thread of its own, its
// standard output is cut into lines and read there, and each refresh's tables reach the UI
// thread whole. A failure ends the stream with one message; what came before stays.

#include <QObject>
#include <QStringList>
#include <QThread>
#include <memory>

#include "core/RemoteHost.h"
#include "platform/Platform.h"

class QTimer;

namespace tarvex {

class AgentStreamWorker;

class AgentLink : public QObject {
    Q_OBJECT

  public:
    // Starts `program` with `arguments` at once; `silenceLimitMs` without a line is a failure.
    AgentLink(const QString& program, const QStringList& arguments, uint32_t silenceLimitMs,
              QObject* parent = nullptr);
    // Kills the child and ends the thread, waiting at most a few seconds.
    ~AgentLink() override;

    AgentLink(const AgentLink&) = delete;
    AgentLink& operator=(const AgentLink&) = delete;

    bool Failed() const { return failed_; }

  signals:
    // The host's tables after a line, on the UI thread.
    void TablesArrived(std::shared_ptr<const SocketSnapshot> tables);
    // Once per link: how it failed and the detail shown with it.
    void StreamFailed(tarvex::StreamFailure failure, QString detail);

  private:
    void OnTables(std::shared_ptr<const SocketSnapshot> tables);
    void OnFailed(tarvex::StreamFailure failure, const QString& detail);
    void OnSilenceCheck();

    QThread thread_;
    AgentStreamWorker* worker_ = nullptr;  // lives on thread_, deleted when it ends
    QTimer* silence_ = nullptr;
    bool failed_ = false;
};

// The thread's side: owns the child process and the reader of its lines.
class AgentStreamWorker : public QObject {
    Q_OBJECT

  public:
    AgentStreamWorker(QString program, QStringList arguments);
    ~AgentStreamWorker() override;

    void Start();
    // Kills the child, if any, and waits for it briefly; nothing is reported after.
    void Stop();

  signals:
    void Tables(std::shared_ptr<const SocketSnapshot> tables);
    void Failed(tarvex::StreamFailure failure, QString detail);

  private:
    struct State;

    void OnOutput();
    void OnErrorOutput();
    void OnFinished(int exitCode, int exitStatus);
    void OnStartError(int error);
    void Fail(StreamFailure failure, const QString& detail);

    QString program_;
    QStringList arguments_;
    std::unique_ptr<State> state_;
};

}  // namespace tarvex

Q_DECLARE_METATYPE(std::shared_ptr<const tarvex::SocketSnapshot>)
Q_DECLARE_METATYPE(tarvex::StreamFailure)

#pragma once
// The stream of another host's agent: ssh runs as a child process on a thread of its own,
// which reads its standard output as it comes, line by line, and keeps the host's rows. The
// UI thread is handed the latest tables whole (one pointer, never a piece of parsing), at
// most one hand-over waiting at a time. A failure ends the stream with one message; what came
// before stays.

#include <QObject>
#include <QStringList>
#include <chrono>
#include <cstddef>
#include <memory>
#include <thread>

#include "core/RemoteHost.h"
#include "platform/Platform.h"

class QSocketNotifier;
class QTimer;

namespace tarvex {

// How long the window's end waits for the stream threads of its links to end.
inline constexpr std::chrono::milliseconds kLinkStopBound{2500};

class AgentLink : public QObject {
    Q_OBJECT

  public:
    // Starts `program` with `arguments` at once; `silenceLimitMs` without a line is a failure.
    AgentLink(const QString& program, const QStringList& arguments, uint32_t silenceLimitMs,
              QObject* parent = nullptr);
    // Tells the thread to kill the child and end, and returns at once: nothing of the stream
    // reaches anyone after this. The thread is joined later (JoinStopped).
    ~AgentLink() override;

    AgentLink(const AgentLink&) = delete;
    AgentLink& operator=(const AgentLink&) = delete;

    bool Failed() const { return failed_; }

    // Joins the threads of links already destroyed, waiting at most `bound` in all; the
    // window calls it as it goes.
    static void JoinStopped(std::chrono::milliseconds bound);

    struct Shared;

  signals:
    // The host's tables after its latest lines, on the UI thread; `leftOut` rows of the host
    // are not held because of the limit of rows per host.
    void TablesArrived(std::shared_ptr<const SocketSnapshot> tables, std::size_t leftOut);
    // Once per link: how it failed and the detail shown with it.
    void StreamFailed(tarvex::StreamFailure failure, QString detail);

  private:
    void OnReady();
    void OnFailed(StreamFailure failure, const QString& detail);
    void OnSilenceCheck();

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
    QSocketNotifier* ready_ = nullptr;
    QTimer* silence_ = nullptr;
    bool failed_ = false;
};

}  // namespace tarvex

Q_DECLARE_METATYPE(std::shared_ptr<const tarvex::SocketSnapshot>)
Q_DECLARE_METATYPE(tarvex::StreamFailure)

#include "gui/workers/AgentLink.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include "core/AgentFormat.h"
#include "core/RemoteList.h"

namespace tarvex {

namespace {

// ssh's last words are kept for the message; the rest of its standard error is not.
constexpr qsizetype kErrorTailBytes = 2048;
constexpr int kStopWaitMs = 2000;

// The last non-empty line of `text`.
QString LastLine(const QByteArray& text) {
    const QList<QByteArray> lines = text.split('\n');
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const QByteArray line = it->trimmed();
        if (!line.isEmpty()) return QString::fromUtf8(line);
    }
    return {};
}

}  // namespace

struct AgentStreamWorker::State {
    std::unique_ptr<QProcess> process;
    AgentLineSplitter splitter;
    RemoteList remote;
    QByteArray errorTail;
    bool hadData = false;
    bool done = false;  // failed or stopped: nothing more is reported
};

AgentStreamWorker::AgentStreamWorker(QString program, QStringList arguments)
    : program_(std::move(program)),
      arguments_(std::move(arguments)),
      state_(std::make_unique<State>()) {}

AgentStreamWorker::~AgentStreamWorker() { Stop(); }

void AgentStreamWorker::Start() {
    state_->process = std::make_unique<QProcess>();
    QProcess& process = *state_->process;
    connect(&process, &QProcess::readyReadStandardOutput, this, &AgentStreamWorker::OnOutput);
    connect(&process, &QProcess::readyReadStandardError, this, &AgentStreamWorker::OnErrorOutput);
    connect(&process, &QProcess::finished, this,
            [this](int code, QProcess::ExitStatus status) { OnFinished(code, status); });
    connect(&process, &QProcess::errorOccurred, this,
            [this](QProcess::ProcessError error) { OnStartError(error); });
    // Its standard input stays open: the agent ends when it closes, with the link.
    process.start(program_, arguments_, QIODevice::ReadWrite);
}

void AgentStreamWorker::Stop() {
    state_->done = true;
    if (!state_->process) return;
    state_->process->disconnect(this);
    if (state_->process->state() != QProcess::NotRunning) {
        state_->process->kill();
        state_->process->waitForFinished(kStopWaitMs);
    }
    state_->process.reset();
}

void AgentStreamWorker::OnOutput() {
    if (state_->done) return;
    const QByteArray bytes = state_->process->readAllStandardOutput();
    bool applied = false;
    std::optional<AgentLineError> refused;
    const bool ok = state_->splitter.Feed(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
        [this, &applied, &refused](std::string_view line) {
            AgentLineError error;
            std::optional<AgentMessage> message = ParseAgentLine(line, error);
            if (!message) {
                refused = error;
                return false;
            }
            if (!state_->remote.Apply(std::move(*message))) {
                refused = AgentLineError{AgentLineError::Kind::Malformed, "changes before a list"};
                return false;
            }
            applied = true;
            return true;
        });
    // What the good lines before a bad one brought still counts.
    if (applied) {
        state_->hadData = true;
        emit Tables(std::make_shared<const SocketSnapshot>(SnapshotOfRows(state_->remote.Rows())));
    }
    if (ok) return;
    if (!refused) {
        Fail(StreamFailure::Garbage, QStringLiteral("line too long"));
    } else if (refused->kind == AgentLineError::Kind::OlderVersion) {
        Fail(StreamFailure::AgentOlder, QString::fromStdString(refused->detail));
    } else if (refused->kind == AgentLineError::Kind::NewerVersion) {
        Fail(StreamFailure::AgentNewer, QString::fromStdString(refused->detail));
    } else {
        Fail(StreamFailure::Garbage, QString::fromStdString(refused->detail));
    }
}

void AgentStreamWorker::OnErrorOutput() {
    if (!state_->process) return;
    state_->errorTail += state_->process->readAllStandardError();
    if (state_->errorTail.size() > kErrorTailBytes) {
        state_->errorTail = state_->errorTail.right(kErrorTailBytes);
    }
}

void AgentStreamWorker::OnFinished(int exitCode, int exitStatus) {
    if (state_->done) return;
    OnOutput();  // the last lines before the end
    if (state_->done) return;
    OnErrorOutput();
    const int code = exitStatus == QProcess::NormalExit ? exitCode : 255;
    const std::string tail = state_->errorTail.toStdString();
    Fail(ClassifyStreamEnd(code, tail, state_->hadData), LastLine(state_->errorTail));
}

void AgentStreamWorker::OnStartError(int error) {
    if (state_->done || error != QProcess::FailedToStart) return;
    Fail(StreamFailure::NoSsh, state_->process ? state_->process->errorString() : QString());
}

void AgentStreamWorker::Fail(StreamFailure failure, const QString& detail) {
    if (state_->done) return;
    emit Failed(failure, detail);
    Stop();
}

AgentLink::AgentLink(const QString& program, const QStringList& arguments, uint32_t silenceLimitMs,
                     QObject* parent)
    : QObject(parent) {
    qRegisterMetaType<std::shared_ptr<const SocketSnapshot>>();
    qRegisterMetaType<StreamFailure>();
    thread_.setObjectName(QStringLiteral("tarvex-agent-link"));
    worker_ = new AgentStreamWorker(program, arguments);
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    connect(worker_, &AgentStreamWorker::Tables, this, &AgentLink::OnTables);
    connect(worker_, &AgentStreamWorker::Failed, this, &AgentLink::OnFailed);
    thread_.start();
    QMetaObject::invokeMethod(worker_, &AgentStreamWorker::Start);

    silence_ = new QTimer(this);
    silence_->setSingleShot(true);
    silence_->setInterval(static_cast<int>(silenceLimitMs));
    connect(silence_, &QTimer::timeout, this, &AgentLink::OnSilenceCheck);
    silence_->start();
}

AgentLink::~AgentLink() {
    silence_->stop();
    // The child dies on the thread that owns it; its end is no longer reported.
    worker_->disconnect(this);
    QMetaObject::invokeMethod(worker_, &AgentStreamWorker::Stop, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

void AgentLink::OnTables(std::shared_ptr<const SocketSnapshot> tables) {
    if (failed_) return;
    silence_->start();
    emit TablesArrived(std::move(tables));
}

void AgentLink::OnFailed(StreamFailure failure, const QString& detail) {
    if (failed_) return;
    failed_ = true;
    silence_->stop();
    emit StreamFailed(failure, detail);
}

void AgentLink::OnSilenceCheck() {
    if (failed_) return;
    // A stalled link is given up: the child goes, and a reconnect starts afresh.
    QMetaObject::invokeMethod(worker_, &AgentStreamWorker::Stop, Qt::BlockingQueuedConnection);
    OnFailed(StreamFailure::Silent, QString());
}

}  // namespace tarvex

#include "gui/workers/AgentLink.h"

#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/AgentReader.h"
#include "core/RemoteList.h"
#include "platform/linux/UniqueFd.h"

namespace tarvex {

namespace {

// ssh's last words are kept for the message; the rest of its standard error is not.
constexpr qsizetype kErrorTailBytes = 2048;
// The most of the child's output taken at once, and how long the thread waits for more
// before it looks whether it is told to stop.
constexpr qint64 kPieceBytes = 256 * 1024;
constexpr int kWaitSliceMs = 50;
constexpr int kStartWaitMs = 10000;
constexpr int kStopWaitMs = 2000;
// The window is handed new tables at most this often: each hand-over copies every row.
constexpr qint64 kHandOverEveryMs = 100;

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

// What the two threads share; everything but the flags passes under the lock.
struct AgentLink::Shared {
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    UniqueFd ready{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};

    std::mutex mutex;
    std::shared_ptr<const SocketSnapshot> tables;  // the latest, until the window takes it
    std::size_t leftOut = 0;
    std::optional<std::pair<StreamFailure, QString>> failure;

    void Wake() {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(ready.Get(), &one, sizeof one);
    }
};

namespace {

// The stream thread's side: the child process, the reader of its lines and the host's rows.
class StreamRun {
  public:
    explicit StreamRun(AgentLink::Shared& shared) : shared_(shared) {}

    void Run(const QString& program, const QStringList& arguments);

  private:
    bool Stopping() const { return shared_.stop.load(); }
    std::string_view NextPiece();
    void TakeErrorOutput();
    void HandOver(bool now);
    void Fail(StreamFailure failure, const QString& detail);
    void Refused(const AgentLineError& error);
    void Ended();

    AgentLink::Shared& shared_;
    QProcess process_;
    RemoteList remote_;
    QByteArray piece_;
    QByteArray errorTail_;
    bool hadData_ = false;
    bool changed_ = false;  // rows the window has not been handed yet
    QElapsedTimer sinceHandOver_;
};

void StreamRun::Run(const QString& program, const QStringList& arguments) {
    process_.setReadChannel(QProcess::StandardOutput);
    // Its standard input stays open: the agent ends when it closes, with the link.
    process_.start(program, arguments, QIODevice::ReadWrite);
    if (!process_.waitForStarted(kStartWaitMs)) {
        Fail(StreamFailure::NoSsh, process_.errorString());
        return;
    }
    AgentLineReader reader([this] { return NextPiece(); });
    while (!Stopping()) {
        AgentMessage message;
        AgentLineError error;
        const AgentLineReader::Outcome outcome = reader.Next(message, error);
        if (Stopping()) break;
        if (outcome == AgentLineReader::Outcome::End) {
            Ended();
            break;
        }
        if (outcome == AgentLineReader::Outcome::Refused) {
            Refused(error);
            break;
        }
        if (!remote_.Apply(std::move(message))) {
            Refused({AgentLineError::Kind::Malformed, "changes before a list"});
            break;
        }
        hadData_ = true;
        changed_ = true;
        HandOver(false);
    }
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(kStopWaitMs);
    }
}

std::string_view StreamRun::NextPiece() {
    while (!Stopping()) {
        TakeErrorOutput();
        piece_ = process_.read(kPieceBytes);
        if (!piece_.isEmpty()) {
            return {piece_.constData(), static_cast<std::size_t>(piece_.size())};
        }
        if (process_.state() == QProcess::NotRunning) return {};
        // While a long line is read, the window still gets the lines before it.
        HandOver(false);
        process_.waitForReadyRead(kWaitSliceMs);
    }
    return {};
}

void StreamRun::TakeErrorOutput() {
    errorTail_ += process_.readAllStandardError();
    if (errorTail_.size() > kErrorTailBytes) errorTail_ = errorTail_.right(kErrorTailBytes);
}

// The window gets the latest tables when it has taken the previous ones; `now` hands them
// over even before the next turn.
void StreamRun::HandOver(bool now) {
    if (!changed_) return;
    if (!now && sinceHandOver_.isValid() && sinceHandOver_.elapsed() < kHandOverEveryMs) return;
    {
        const std::lock_guard lock(shared_.mutex);
        if (shared_.tables && !now) return;
    }
    auto tables = std::make_shared<const SocketSnapshot>(remote_.Tables());
    {
        const std::lock_guard lock(shared_.mutex);
        shared_.tables.swap(tables);
        shared_.leftOut = remote_.LeftOut();
    }
    changed_ = false;
    sinceHandOver_.start();
    shared_.Wake();
}

void StreamRun::Fail(StreamFailure failure, const QString& detail) {
    if (Stopping()) return;
    {
        const std::lock_guard lock(shared_.mutex);
        shared_.failure.emplace(failure, detail);
    }
    shared_.Wake();
}

void StreamRun::Refused(const AgentLineError& error) {
    // What the good lines before the bad one brought still counts.
    HandOver(true);
    const QString detail = QString::fromStdString(error.detail);
    switch (error.kind) {
        case AgentLineError::Kind::OlderVersion:
            return Fail(StreamFailure::AgentOlder, detail);
        case AgentLineError::Kind::NewerVersion:
            return Fail(StreamFailure::AgentNewer, detail);
        case AgentLineError::Kind::Malformed:
            return Fail(StreamFailure::Garbage, detail);
    }
}

void StreamRun::Ended() {
    HandOver(true);
    process_.waitForFinished(kStopWaitMs);
    TakeErrorOutput();
    const int code = process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : 255;
    Fail(ClassifyStreamEnd(code, errorTail_.toStdString(), hadData_), LastLine(errorTail_));
}

// Threads of links already destroyed, until they are joined.
struct StoppedThread {
    std::thread thread;
    std::shared_ptr<AgentLink::Shared> shared;
};

class StoppedThreads {
  public:
    void Add(std::thread thread, std::shared_ptr<AgentLink::Shared> shared) {
        const std::lock_guard lock(mutex_);
        JoinFinished();
        threads_.push_back({std::move(thread), std::move(shared)});
    }

    void Join(std::chrono::milliseconds bound) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        const std::lock_guard lock(mutex_);
        for (StoppedThread& t : threads_) {
            while (!t.shared->finished && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        JoinFinished();
    }

    // At the very end, a thread that would not end within its bound is left to the exit.
    ~StoppedThreads() {
        Join(std::chrono::milliseconds(kStopWaitMs));
        for (StoppedThread& t : threads_) t.thread.detach();
    }

  private:
    void JoinFinished() {
        std::erase_if(threads_, [](StoppedThread& t) {
            if (!t.shared->finished) return false;
            t.thread.join();
            return true;
        });
    }

    std::mutex mutex_;
    std::vector<StoppedThread> threads_;
};

StoppedThreads& Stopped() {
    static StoppedThreads threads;
    return threads;
}

}  // namespace

AgentLink::AgentLink(const QString& program, const QStringList& arguments, uint32_t silenceLimitMs,
                     QObject* parent)
    : QObject(parent), shared_(std::make_shared<Shared>()) {
    qRegisterMetaType<std::shared_ptr<const SocketSnapshot>>();
    qRegisterMetaType<StreamFailure>();
    if (!shared_->ready) throw std::system_error(errno, std::generic_category(), "eventfd");
    ready_ = new QSocketNotifier(shared_->ready.Get(), QSocketNotifier::Read, this);
    connect(ready_, &QSocketNotifier::activated, this, &AgentLink::OnReady);

    silence_ = new QTimer(this);
    silence_->setSingleShot(true);
    silence_->setInterval(static_cast<int>(silenceLimitMs));
    connect(silence_, &QTimer::timeout, this, &AgentLink::OnSilenceCheck);
    silence_->start();

    thread_ = std::thread([shared = shared_, program, arguments] {
        ::pthread_setname_np(::pthread_self(), "tarvex-agent");
        {
            StreamRun run(*shared);
            run.Run(program, arguments);
        }
        shared->finished = true;
    });
}

AgentLink::~AgentLink() {
    silence_->stop();
    ready_->setEnabled(false);
    shared_->stop = true;
    Stopped().Add(std::move(thread_), shared_);
}

void AgentLink::JoinStopped(std::chrono::milliseconds bound) { Stopped().Join(bound); }

void AgentLink::OnReady() {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = ::read(shared_->ready.Get(), &count, sizeof count);
    std::shared_ptr<const SocketSnapshot> tables;
    std::size_t leftOut = 0;
    std::optional<std::pair<StreamFailure, QString>> failure;
    {
        const std::lock_guard lock(shared_->mutex);
        tables.swap(shared_->tables);
        leftOut = shared_->leftOut;
        failure.swap(shared_->failure);
    }
    if (tables && !failed_) {
        silence_->start();
        emit TablesArrived(std::move(tables), leftOut);
    }
    if (failure) OnFailed(failure->first, failure->second);
}

void AgentLink::OnFailed(StreamFailure failure, const QString& detail) {
    if (failed_) return;
    failed_ = true;
    silence_->stop();
    emit StreamFailed(failure, detail);
}

void AgentLink::OnSilenceCheck() {
    if (failed_) return;
    // A stalled link is given up: the thread kills the child, and a reconnect starts afresh.
    shared_->stop = true;
    OnFailed(StreamFailure::Silent, QString());
}

}  // namespace tarvex

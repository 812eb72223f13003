#include "gui/app/SingleInstance.h"

#include <unistd.h>

#include <QDir>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include "core/Texts.h"

namespace tarvex {

namespace {

constexpr int kConnectTimeoutMs = 1000;
constexpr int kWriteTimeoutMs = 1000;
constexpr int kStartLockTimeoutMs = 5000;
// A request longer than this is not ours; the connection is dropped.
constexpr qint64 kMaxRequestSize = 64;

}  // namespace

// In the user's private runtime folder: a socket in the shared temporary folder could be taken
// first by another user, who would then decide whether this copy may start.
QString SingleInstance::DefaultServerName() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QString name = QStringLiteral("%1-%2").arg(QLatin1String(kProductName)).arg(::getuid());
    return runtime.isEmpty() ? name : QDir(runtime).filePath(name);
}

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), serverName_(std::move(serverName)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
}

bool SingleInstance::Claim() {
    // Two copies started at the same moment would both find no server and both listen;
    // the lock lets one finish its check before the other starts its own.
    QLockFile startLock(LockFilePath());
    startLock.tryLock(kStartLockTimeoutMs);
    if (AskRunningCopy()) return false;
    Listen();
    return true;
}

// Beside the socket when the name is a path, else in the temporary folder as the socket is.
QString SingleInstance::LockFilePath() const {
    const QString file = serverName_ + QStringLiteral(".lock");
    return QDir::isAbsolutePath(serverName_) ? file : QDir::temp().filePath(file);
}

bool SingleInstance::AskRunningCopy() {
    QLocalSocket socket;
    socket.connectToServer(serverName_);
    if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
    socket.write(kShowMessage);
    socket.waitForBytesWritten(kWriteTimeoutMs);
    socket.disconnectFromServer();
    return true;
}

void SingleInstance::Listen() {
    if (server_.listen(serverName_)) return;
    // Nobody answered, so a socket file that is still there was left by a copy that crashed.
    QLocalServer::removeServer(serverName_);
    server_.listen(serverName_);
}

void SingleInstance::OnNewConnection() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() > kMaxRequestSize) {
                socket->abort();
                return;
            }
            if (!socket->canReadLine()) return;
            const QByteArray line = socket->readLine();
            if (line == kShowMessage && onShow_) onShow_();
        });
    }
}

}  // namespace tarvex

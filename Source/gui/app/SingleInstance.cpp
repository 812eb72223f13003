#include "gui/app/SingleInstance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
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

// A folder only this user can enter: owned by the user, no rights for group or others.
bool IsPrivateFolder(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

}  // namespace

// In the user's private runtime folder: a socket in a folder that another user can write could
// be taken first by that user, who would then decide whether this copy may start. Without
// XDG_RUNTIME_DIR, Qt falls back to a folder of the user's own in the temporary folder
// (created 0700, owner and mode checked); when that fails too there is no name at all.
QString SingleInstance::DefaultServerName() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty() || !IsPrivateFolder(runtime)) return {};
    return QDir(runtime).filePath(
        QStringLiteral("%1-%2").arg(QLatin1String(kProductName)).arg(::getuid()));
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

// pkexec and the close helper, run as a child process and watched through its signals.
#include "gui/workers/CloseHelperRunner.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <memory>

#include "core/CloseRequest.h"

namespace tarvex {
namespace {

QString Pkexec() { return QStandardPaths::findExecutable(QStringLiteral("pkexec")); }

}  // namespace

CloseHelperRunner::CloseHelperRunner(QObject* parent)
    : QObject(parent),
      helperPath_(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                  QLatin1String(close_helper::kProgramName)),
      runningAsRoot_(::geteuid() == 0) {}

CloseHelperRunner::~CloseHelperRunner() { StopAll(); }

CloseHelperAvailability CloseHelperRunner::Availability() const {
    const QFileInfo helper(helperPath_);
    return {runningAsRoot_, helper.isFile() && helper.isExecutable(), !Pkexec().isEmpty()};
}

void CloseHelperRunner::Start(const SocketTuple& connection) {
    QStringList arguments{helperPath_};
    for (const std::string& argument : CloseRequestArguments(connection)) {
        arguments << QString::fromStdString(argument);
    }
    auto* process = new QProcess(this);
    runs_ << process;
    process->setProgram(Pkexec());
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    // pkexec's own complaints go where the program's would.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);

    auto output = std::make_shared<QByteArray>();
    const auto collect = [process, output] {
        const QByteArray chunk = process->readAllStandardOutput();
        output->append(chunk.left(kHelperOutputMax - output->size()));
    };
    connect(process, &QProcess::readyReadStandardOutput, this, collect);
    connect(process, &QProcess::finished, this,
            [this, process, output, collect](int exitCode, QProcess::ExitStatus status) {
                collect();
                Forget(process);
                emit Finished(HelperExit{true, status == QProcess::NormalExit, exitCode,
                                         output->toStdString()});
            });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // Any other error ends in `finished` as well.
        if (error != QProcess::FailedToStart) return;
        Forget(process);
        emit Finished(HelperExit{});
    });
    process->start();
}

void CloseHelperRunner::StopAll() {
    for (QProcess* process : std::exchange(runs_, {})) {
        process->disconnect(this);
        // While the prompt is open pkexec still runs with the user's real id and can be
        // killed; once it is the helper, that ends by itself within its netlink bound.
        process->kill();
        process->waitForFinished(2000);
        delete process;
    }
}

void CloseHelperRunner::Forget(QProcess* process) {
    runs_.removeOne(process);
    process->deleteLater();
}

}  // namespace tarvex

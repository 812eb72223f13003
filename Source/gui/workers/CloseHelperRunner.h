#pragma once
// The close with rights the program lacks: pkexec runs the close helper for one connection.
// The run is a child process watched through signals, so the UI thread never waits on it, not
// even while the password prompt stays open.

#include <QList>
#include <QObject>
#include <QString>

#include "core/CloseRoute.h"
#include "platform/SocketTuple.h"

class QProcess;

namespace tarvex {

class CloseHelperRunner : public QObject {
    Q_OBJECT

  public:
    explicit CloseHelperRunner(QObject* parent = nullptr);
    // Ends the runs still waiting (StopAll).
    ~CloseHelperRunner() override;

    // Looked up afresh each time: the helper in the program's own folder (where the launcher
    // finds the program, in the build tree and once installed), pkexec through PATH. PATH is
    // read for pkexec alone: the program runs no other program.
    CloseHelperAvailability Availability() const;

    // Runs `pkexec <helper> <request>` as an argument vector; Finished follows.
    void Start(const SocketTuple& connection);

    // Kills the runs still waiting for their prompt; no Finished follows for them.
    void StopAll();
    // Runs started and not yet finished.
    int Running() const { return static_cast<int>(runs_.size()); }

    // Where the helper is looked for.
    QString HelperPath() const { return helperPath_; }
    void SetHelperPath(const QString& path) { helperPath_ = path; }
    // Taken from the process at construction; tests running as root take a user's part.
    void SetRunningAsRoot(bool asRoot) { runningAsRoot_ = asRoot; }

  signals:
    void Finished(const tarvex::HelperExit& exit);

  private:
    void Forget(QProcess* process);

    QString helperPath_;
    bool runningAsRoot_ = false;
    QList<QProcess*> runs_;
};

// What is kept of a run's standard output; the helper writes one short line.
inline constexpr qsizetype kHelperOutputMax = 4096;

}  // namespace tarvex

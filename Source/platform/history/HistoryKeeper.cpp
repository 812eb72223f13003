// The writer's side of the history file.
#include "platform/history/HistoryKeeper.h"

#include <QDir>
#include <QFileInfo>

namespace tarvex::history {

QString DefaultHistoryPath() {
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset, empty or relative XDG_DATA_HOME falls back to ~/.local/share.
    if (!QDir::isAbsolutePath(dataHome)) dataHome = QDir::homePath() + "/.local/share";
    return dataHome + "/Quillon/Tarvex/history.sqlite";
}

HistoryKeeper::HistoryKeeper(QString path, RetentionPolicy policy,
                             std::function<int64_t()> wallClockMs)
    : path_(std::move(path)), policy_(policy), clock_(std::move(wallClockMs)) {}

// Drops the connection and the open-row map, so Failed() holds and Write returns this result until
// Start succeeds again.
StoreResult HistoryKeeper::Fail(StoreResult result) {
    last_ = result;
    db_.reset();
    open_.clear();
    return result;
}

// The lock file sits beside the database file, and its folder is made first. tryLock(0) does not
// wait: a live holder gives Locked, a permission error gives ReadOnly, and any other lock error
// gives Failed.
StoreResult HistoryKeeper::Start() {
    db_.reset();
    open_.clear();
    QDir().mkpath(QFileInfo(path_).absolutePath());
    lock_ = std::make_unique<QLockFile>(path_ + ".lock");
    // A lock left by a copy that died is taken over at once.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        switch (lock_->error()) {
            case QLockFile::LockFailedError:
                return Fail({StoreStatus::Locked, {}});
            case QLockFile::PermissionError:
                return Fail({StoreStatus::ReadOnly, {}});
            case QLockFile::NoError:
            case QLockFile::UnknownError:
                break;
        }
        return Fail({StoreStatus::Failed, "lock file"});
    }
    db_ = std::make_unique<HistoryDatabase>();
    if (StoreResult r = db_->Open(path_, HistoryDatabase::Mode::Write); !r) return Fail(r);
    // Rows still marked open come from a run that did not close them, so they are closed before
    // this run's rows are written.
    if (StoreResult r = db_->CloseOpenRows(); !r) return Fail(r);
    last_ = {};
    // Setting this to the current time makes the first retention step due at once.
    nextRetentionMs_ = clock_();
    return last_;
}

StoreResult HistoryKeeper::Write(const Batch& batch) {
    if (Failed()) return last_;
    if (StoreResult r = db_->Apply(MergeBatch(batch, open_), open_); !r) return Fail(r);
    return last_;
}

void HistoryKeeper::SetPolicy(RetentionPolicy policy) {
    policy_ = policy;
    nextRetentionMs_ = 0;
}

bool HistoryKeeper::RetentionStep() {
    if (Failed()) return false;
    const int64_t now = clock_();
    if (now < nextRetentionMs_) return false;
    // Age deletion runs first and trimming by size only when the plan asks for it; free pages are
    // released afterwards. Any failure stops the keeper like a failed write.
    const history::RetentionStep step = PlanRetention(policy_, now, db_->UsedBytes());
    int byAge = 0;
    int bySize = 0;
    StoreResult r = db_->DeleteSeenBefore(step.deleteSeenBeforeMs, step.rowLimit, byAge);
    if (r && step.trimOldest) r = db_->DeleteOldestEnded(step.rowLimit, bySize);
    if (r) r = db_->ReleaseFreePages(kReleasePages);
    if (!r) {
        Fail(r);
        return false;
    }
    // Hitting the row limit exactly means more rows may remain. With rowLimit 500 and byAge 500,
    // the next step is due at once; otherwise it is due a full period later.
    const bool more = byAge == step.rowLimit || bySize == step.rowLimit;
    nextRetentionMs_ = more ? now : now + kRetentionPeriodMs;
    return more;
}

}  // namespace tarvex::history

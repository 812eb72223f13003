#pragma once
// What the history's writer does with its file: takes it for this copy alone, writes each
// batch as one transaction, and keeps it within its age and size. Runs on one thread.

#include <QLockFile>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/HistorySettings.h"
#include "platform/history/HistoryDatabase.h"

namespace tarvex::history {

// The history file's path: $XDG_DATA_HOME/Quillon/Tarvex/history.sqlite, the data home being
// ~/.local/share when the variable is unset or not absolute.
QString DefaultHistoryPath();

class HistoryKeeper {
  public:
    // How often retention looks at the file once it is within its limits.
    static constexpr int64_t kRetentionPeriodMs = 60 * 1000;
    // Free pages given back per step.
    static constexpr int kReleasePages = 256;

    // `wallClockMs`: ms since the epoch, the clock the batches are stamped with.
    HistoryKeeper(QString path, RetentionPolicy policy, std::function<int64_t()> wallClockMs);

    // Takes the file: another copy holding it gives Locked. Spans an earlier run left open end.
    StoreResult Start();
    // One transaction. After a failure nothing more is written until Start succeeds again.
    StoreResult Write(const Batch& batch);
    // A small step of retention when one is due; true while more is left to do.
    bool RetentionStep();
    // New limits; the next step is due at once.
    void SetPolicy(RetentionPolicy policy);

    bool Failed() const { return !last_; }
    const StoreResult& LastResult() const { return last_; }
    HistoryDatabase* Database() { return db_.get(); }

  private:
    StoreResult Fail(StoreResult result);

    const QString path_;
    RetentionPolicy policy_;
    std::function<int64_t()> clock_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<HistoryDatabase> db_;
    OpenRows open_;
    StoreResult last_{StoreStatus::Failed, "not started"};
    int64_t nextRetentionMs_ = 0;
};

}  // namespace tarvex::history

#pragma once
// The history as the main window runs it: switched on and off by "Вести историю", a writer
// thread while on, and the writer's word on its file handed to core on the UI thread.

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/HistoryRecorder.h"
#include "core/HistorySettings.h"

namespace tarvex {

class HistoryWriter;

class HistoryService : public QObject {
    Q_OBJECT

  public:
    // `wallClockMs`: what retention goes by; none: the system clock.
    HistoryService(history::HistoryRecorder& recorder, QString path,
                   std::function<int64_t()> wallClockMs = {}, QObject* parent = nullptr);
    ~HistoryService() override;

    QString Path() const { return path_; }
    const history::HistorySettings& Settings() const { return settings_; }
    // Takes the settings; the history starts or stops as `enabled` says. Switching it on again
    // after a failure tries the file anew.
    void Apply(const history::HistorySettings& settings);
    void SetEnabled(bool on);

    // Blocks until the writer has written what it was handed: tests and the benchmark only.
    void WaitIdle();

  private:
    void StartWriter();
    void StopWriter();

    history::HistoryRecorder& recorder_;
    const QString path_;
    std::function<int64_t()> clock_;
    history::HistorySettings settings_;
    std::unique_ptr<HistoryWriter> writer_;
    unsigned generation_ = 0;
};

// ms since the epoch on the system clock.
int64_t WallClockMs();

}  // namespace tarvex

#include "gui/history/HistoryService.h"

#include <chrono>

#include "gui/workers/HistoryWriter.h"

namespace tarvex {

int64_t WallClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

HistoryService::HistoryService(history::HistoryRecorder& recorder, QString path,
                               std::function<int64_t()> wallClockMs, QObject* parent)
    : QObject(parent),
      recorder_(recorder),
      path_(std::move(path)),
      clock_(wallClockMs ? std::move(wallClockMs) : std::function<int64_t()>(WallClockMs)) {}

HistoryService::~HistoryService() { StopWriter(); }

void HistoryService::Apply(const history::HistorySettings& settings) {
    const history::HistorySettings sane = history::SanitizedHistorySettings(settings);
    const bool limitsChanged =
        sane.maxAgeDays != settings_.maxAgeDays || sane.maxSizeMb != settings_.maxSizeMb;
    settings_ = sane;
    if (!settings_.enabled) {
        StopWriter();
    } else if (!writer_) {
        StartWriter();
    } else if (limitsChanged) {
        // The running writer takes them: no span ends, and nothing here waits for it.
        writer_->SetPolicy(history::PolicyOf(settings_));
    }
}

void HistoryService::SetEnabled(bool on) {
    history::HistorySettings settings = settings_;
    settings.enabled = on;
    if (on) StopWriter();  // a fresh try at the file
    Apply(settings);
}

void HistoryService::StartWriter() {
    writer_ = std::make_unique<HistoryWriter>(path_, history::PolicyOf(settings_), clock_);
    // Queued: the writer speaks from its own thread, core listens on this one. A word of an
    // earlier writer still on its way is not this one's.
    const unsigned generation = ++generation_;
    connect(
        writer_.get(), &HistoryWriter::StatusChanged, this,
        [this, generation](int status, const QString& detail) {
            if (generation != generation_) return;
            recorder_.OnStoreStatus(static_cast<history::StoreStatus>(status),
                                    detail.toStdString());
        },
        Qt::QueuedConnection);
    recorder_.Start(writer_->Sink());
    writer_->Start();
}

void HistoryService::StopWriter() {
    recorder_.Stop();
    writer_.reset();
}

void HistoryService::WaitIdle() {
    if (writer_) writer_->WaitIdle();
}

}  // namespace tarvex

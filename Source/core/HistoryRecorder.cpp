// Handing what refreshes see to the history, and pausing it when its file fails.
#include "core/HistoryRecorder.h"

#include <cstdio>

#include "core/Status.h"

namespace tarvex::history {

// Each known failure maps to a fixed text. Failed formats `detail` into kFailed, and snprintf cuts
// the result to kStatusTextMax bytes.
std::string StoreStatusText(StoreStatus status, const std::string& detail) {
    switch (status) {
        case StoreStatus::Ok:
            return {};
        case StoreStatus::Corrupt:
            return text::kCorrupt;
        case StoreStatus::Locked:
            return text::kLocked;
        case StoreStatus::DiskFull:
            return text::kDiskFull;
        case StoreStatus::ReadOnly:
            return text::kReadOnly;
        case StoreStatus::TooNew:
            return text::kTooNew;
        case StoreStatus::Failed:
            break;
    }
    char line[kStatusTextMax + 1];
    std::snprintf(line, sizeof line, text::kFailed, detail.c_str());
    return line;
}

HistoryRecorder::HistoryRecorder(View& view, std::function<int64_t()> wallClockMs)
    : view_(view), clock_(std::move(wallClockMs)) {}

// Also the way out of a pause: a new sink lets recording resume.
void HistoryRecorder::Start(std::shared_ptr<HistorySink> sink) {
    sink_ = std::move(sink);
    paused_ = false;
}

void HistoryRecorder::Stop() {
    sink_ = nullptr;
    paused_ = false;
}

// The clock is read only while recording, so each hand-off is stamped when the read asks for it.
std::optional<HistoryHandOff> HistoryRecorder::NextHandOff() const {
    if (!Recording()) return std::nullopt;
    return HistoryHandOff{sink_, clock_()};
}

void HistoryRecorder::OnStoreStatus(StoreStatus status, const std::string& detail) {
    // Only the first failure while recording is reported. Once paused, or with no sink, later
    // statuses are dropped, so the status bar is written at most once per Start.
    if (status == StoreStatus::Ok || sink_ == nullptr || paused_) return;
    paused_ = true;
    ShowStatus(view_, 1, StatusIconError, "%s", StoreStatusText(status, detail).c_str());
}

}  // namespace tarvex::history

#pragma once
// The history's settings and how long it keeps what it stored. Kept beside the extended view's
// settings, never in the settings record.

#include <cstdint>

namespace tarvex::history {

struct HistorySettings {
    static constexpr int kDefaultMaxAgeDays = 30;
    static constexpr int kDefaultMaxSizeMb = 200;

    bool enabled = false;
    int maxAgeDays = kDefaultMaxAgeDays;
    int maxSizeMb = kDefaultMaxSizeMb;
};

// Limits a hand-edited file (or the window's fields) may not go past: a day to ten years, 1 MB to
// 100 GB. A value outside them (or unreadable) gives the default.
inline constexpr int kMaxAgeDaysLimit = 3650;
inline constexpr int kMaxSizeMbLimit = 100000;
HistorySettings SanitizedHistorySettings(HistorySettings settings);

struct RetentionPolicy {
    int64_t maxAgeMs = 0;
    int64_t maxBytes = 0;
};
RetentionPolicy PolicyOf(const HistorySettings& settings);

// One small step of retention: the rows last seen before `deleteSeenBeforeMs` go, at most
// `rowLimit` of them; with `trimOldest` also the `rowLimit` oldest ended rows, since the file
// has grown past its size. A step never takes long, so writes are never held up by it.
struct RetentionStep {
    static constexpr int kRowLimit = 2000;

    int64_t deleteSeenBeforeMs = 0;
    bool trimOldest = false;
    int rowLimit = kRowLimit;
};
// `usedBytes`: what the stored rows take up in the file (free pages not counted).
RetentionStep PlanRetention(const RetentionPolicy& policy, int64_t nowMs, int64_t usedBytes);

}  // namespace tarvex::history

// Bounds of the history's settings and the retention step.
#include "core/HistorySettings.h"

namespace tarvex::history {

namespace {

constexpr int64_t kDayMs = 24LL * 60 * 60 * 1000;
constexpr int64_t kMegabyte = 1024LL * 1024;

}  // namespace

// Each field is checked on its own. For example, maxAgeDays 0 becomes 30 while a valid maxSizeMb
// of 500 is kept.
HistorySettings SanitizedHistorySettings(HistorySettings settings) {
    if (settings.maxAgeDays < 1 || settings.maxAgeDays > kMaxAgeDaysLimit)
        settings.maxAgeDays = HistorySettings::kDefaultMaxAgeDays;
    if (settings.maxSizeMb < 1 || settings.maxSizeMb > kMaxSizeMbLimit)
        settings.maxSizeMb = HistorySettings::kDefaultMaxSizeMb;
    return settings;
}

RetentionPolicy PolicyOf(const HistorySettings& settings) {
    const HistorySettings s = SanitizedHistorySettings(settings);
    // Both products are 64-bit: the 100000 MB limit is about 1.05e11 bytes, far past an int.
    return {s.maxAgeDays * kDayMs, s.maxSizeMb * kMegabyte};
}

RetentionStep PlanRetention(const RetentionPolicy& policy, int64_t nowMs, int64_t usedBytes) {
    RetentionStep step;
    // Rows last seen before now minus the age limit are due. With 30 days, that is nowMs -
    // 2592000000.
    step.deleteSeenBeforeMs = nowMs - policy.maxAgeMs;
    // Trimming applies only when the file is strictly over its limit; at the limit nothing is
    // trimmed.
    step.trimOldest = usedBytes > policy.maxBytes;
    return step;
}

}  // namespace tarvex::history

#pragma once
// The one configuration record: 62 little-endian 32-bit fields, 248 bytes, stored byte for byte.

#include <bit>
#include <cstddef>
#include <cstdint>

namespace tarvex {

struct PortRange {
    uint32_t low;
    uint32_t high;  // 0: the single port `low`
};

struct SettingsRecord {
    uint32_t showTcp;
    uint32_t showUdp;
    uint32_t viewAll;
    uint32_t viewListening;
    uint32_t viewEstablished;
    uint32_t viewTransient;
    uint32_t serviceNames;
    uint32_t refreshInterval;
    int32_t columnWidth[4];
    int32_t windowLeft;
    int32_t windowTop;
    int32_t windowWidth;
    int32_t windowHeight;
    uint32_t autoRefresh;
    uint32_t localhostNames;
    uint32_t startInTray;
    uint32_t minimizeOnClose;
    uint32_t autoResolve;
    uint32_t refreshOnResolve;
    int32_t maxLookups;
    uint32_t portFilterOn;
    uint32_t hostFilterOn;
    uint32_t hostFilterAddress;
    uint32_t portRangeCount;
    PortRange portRanges[16];
    uint32_t autoPauseOnSelect;
    uint32_t toolbarShown;
    uint32_t alwaysOnTop;
};

inline constexpr std::size_t kSettingsRecordSize = 248;
inline constexpr std::size_t kMaxPortRanges = 16;

static_assert(sizeof(SettingsRecord) == kSettingsRecordSize);
static_assert(offsetof(SettingsRecord, columnWidth) == 32);
static_assert(offsetof(SettingsRecord, autoRefresh) == 64);
static_assert(offsetof(SettingsRecord, maxLookups) == 88);
static_assert(offsetof(SettingsRecord, portRanges) == 108);
static_assert(offsetof(SettingsRecord, autoPauseOnSelect) == 236);
static_assert(offsetof(SettingsRecord, alwaysOnTop) == 244);
// The stored form is the memory image; that only holds on a little-endian machine.
static_assert(std::endian::native == std::endian::little);

enum class SettingsLoadOutcome : int {
    NotLoaded = 0,
    SizeMismatch = 1,
    ReadFailed = 2,
    Loaded = 3,
    NotFound = 4,
};

// Ranges a loop may read: the stored count is used as stored, but never beyond the array.
inline uint32_t UsablePortRangeCount(const SettingsRecord& s) {
    return s.portRangeCount < kMaxPortRanges ? s.portRangeCount : kMaxPortRanges;
}

}  // namespace tarvex

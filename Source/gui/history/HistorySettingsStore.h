#pragma once
// The history's settings in the INI file the extended view keeps beside the settings record,
// in a group of their own.

#include <QString>

#include "core/HistorySettings.h"

namespace tarvex {

// The file's name in the record's folder; the extended view's settings share it.
inline constexpr const char* kViewSettingsFileName = "tarvex-extended.ini";

// The INI file that belongs beside the record kept at `recordFile`.
QString ViewSettingsFileBeside(const QString& recordFile);

// Missing file or keys give the defaults (history off); what is read is sanitised.
history::HistorySettings LoadHistorySettings(const QString& file);
// Writes the history's keys and leaves the file's other groups alone; false when the file could
// not be written.
bool SaveHistorySettings(const QString& file, const history::HistorySettings& settings);

}  // namespace tarvex

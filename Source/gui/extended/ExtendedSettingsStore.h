#pragma once
// The extended view's settings as an INI file beside the settings record.

#include <QString>

#include "core/ExtendedSettings.h"

namespace tarvex {

// The file's name in the record's folder.
inline constexpr const char* kExtendedSettingsFileName = "tarvex-extended.ini";

// The INI file that belongs beside the record kept at `recordFile`.
QString ExtendedSettingsFileBeside(const QString& recordFile);

// Missing file or keys give the defaults (extended view off); what is read is sanitised.
ExtendedSettings LoadExtendedSettings(const QString& file);
// Writes every key; false when the file could not be written (the settings then stay as they
// were on disk).
bool SaveExtendedSettings(const QString& file, const ExtendedSettings& settings);

}  // namespace tarvex

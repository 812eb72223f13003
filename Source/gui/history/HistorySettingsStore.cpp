/*
 * Reads and writes the history settings as three keys in the History group of an INI file, and
 * names the INI file in the same folder as a record file. Loading falls back to the struct's
 * defaults for a missing file or key and sanitises what it read; saving writes the three keys and
 * flushes at once so it can report whether the write succeeded.
 */
#include "gui/history/HistorySettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace tarvex {

namespace {

const QString kEnabled = QStringLiteral("History/enabled");
const QString kMaxAgeDays = QStringLiteral("History/maxAgeDays");
const QString kMaxSizeMb = QStringLiteral("History/maxSizeMB");

// Returns the fallback when the value is missing or not an integer. With fallback 7, "14" gives 14
// and "abc" gives 7.
int IntOr(const QVariant& value, int fallback) {
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? number : fallback;
}

}  // namespace

QString ViewSettingsFileBeside(const QString& recordFile) {
    return QFileInfo(recordFile).dir().filePath(QString::fromUtf8(kViewSettingsFileName));
}

history::HistorySettings LoadHistorySettings(const QString& file) {
    history::HistorySettings settings;
    // With no file, the untouched defaults come back and nothing is opened or created.
    if (!QFileInfo::exists(file)) return settings;
    const QSettings ini(file, QSettings::IniFormat);
    settings.enabled = ini.value(kEnabled, false).toBool();
    settings.maxAgeDays = IntOr(ini.value(kMaxAgeDays), settings.maxAgeDays);
    settings.maxSizeMb = IntOr(ini.value(kMaxSizeMb), settings.maxSizeMb);
    return history::SanitizedHistorySettings(settings);
}

bool SaveHistorySettings(const QString& file, const history::HistorySettings& settings) {
    // The folder is created first so the write can land; any failure still surfaces through
    // status() below.
    QDir().mkpath(QFileInfo(file).path());
    QSettings ini(file, QSettings::IniFormat);
    ini.setValue(kEnabled, settings.enabled);
    ini.setValue(kMaxAgeDays, settings.maxAgeDays);
    ini.setValue(kMaxSizeMb, settings.maxSizeMb);
    // sync() writes now, so status() describes this write.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

}  // namespace tarvex

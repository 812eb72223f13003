/*
 * Loads and saves the extended view's settings as an INI file in the same folder as the settings
 * record. Column lists are stored as one comma-separated value and parsed back leniently. A
 * missing file yields the defaults, and what is loaded passes through SanitizedExtendedSettings.
 */
#include "gui/extended/ExtendedSettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace tarvex {

namespace {

const QString kEnabled = QStringLiteral("ExtendedView/enabled");
const QString kHidden = QStringLiteral("ExtendedView/hiddenColumns");
const QString kSortColumn = QStringLiteral("ExtendedView/sortColumn");
const QString kSortDescending = QStringLiteral("ExtendedView/sortDescending");
const QString kColumnWidths = QStringLiteral("ExtendedView/columnWidths");

// Written as "1,5,7": one plain value that a person can edit.
QString NumbersText(const std::vector<int>& numbers) {
    QStringList parts;
    for (int c : numbers) parts << QString::number(c);
    return parts.join(u',');
}

std::vector<int> Numbers(const QVariant& value) {
    // QSettings reads "1,5" back as a list and "1" as a single text.
    const QStringList parts = value.typeId() == QMetaType::QStringList
                                  ? value.toStringList()
                                  : value.toString().split(u',', Qt::SkipEmptyParts);
    std::vector<int> columns;
    for (const QString& part : parts) {
        bool ok = false;
        const int c = part.trimmed().toInt(&ok);
        // Parts that are not integers are dropped, and spaces are trimmed, so "1, x,5" gives {1,
        // 5}.
        if (ok) columns.push_back(c);
    }
    return columns;
}

}  // namespace

QString ExtendedSettingsFileBeside(const QString& recordFile) {
    return QFileInfo(recordFile).dir().filePath(QString::fromUtf8(kExtendedSettingsFileName));
}

ExtendedSettings LoadExtendedSettings(const QString& file) {
    ExtendedSettings settings;
    // A missing file returns the settings as default-constructed.
    if (!QFileInfo::exists(file)) return settings;
    QSettings ini(file, QSettings::IniFormat);
    settings.enabled = ini.value(kEnabled, false).toBool();
    settings.hiddenColumns = Numbers(ini.value(kHidden));
    settings.columnWidths = Numbers(ini.value(kColumnWidths));
    bool ok = false;
    settings.sortColumn = ini.value(kSortColumn, -1).toInt(&ok);
    // A sort column that is not a number falls back to -1 rather than the 0 toInt returns.
    if (!ok) settings.sortColumn = -1;
    settings.sortDescending = ini.value(kSortDescending, false).toBool();
    return SanitizedExtendedSettings(std::move(settings));
}

bool SaveExtendedSettings(const QString& file, const ExtendedSettings& settings) {
    // The folder is made first, so the file can be written even when the record's folder does not
    // exist yet.
    QDir().mkpath(QFileInfo(file).path());
    QSettings ini(file, QSettings::IniFormat);
    ini.setValue(kEnabled, settings.enabled);
    ini.setValue(kHidden, NumbersText(settings.hiddenColumns));
    ini.setValue(kColumnWidths, NumbersText(settings.columnWidths));
    ini.setValue(kSortColumn, settings.sortColumn);
    ini.setValue(kSortDescending, settings.sortDescending);
    ini.sync();
    // sync writes at once, so the status reflects this write.
    return ini.status() == QSettings::NoError;
}

}  // namespace tarvex

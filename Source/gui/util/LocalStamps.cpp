#include "gui/util/LocalStamps.h"

#include <QRegularExpression>

#include "core/Snapshot.h"
#include "gui/util/QtText.h"

namespace tarvex {

QString LocalTimeText(const QLocale& locale, const QTime& time) {
    // The long format is the one with seconds; a zone name is not part of a clock time.
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QRegularExpression(QStringLiteral("\\s*\\bt+\\b")));
    return locale.toString(time, format.trimmed());
}

QString LocalDateText(const QLocale& locale, const QDate& date) {
    return locale.toString(date, ToQString(snapshot_text::kDatePicture));
}

}  // namespace tarvex

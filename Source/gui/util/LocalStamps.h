#pragma once
// The time and date texts of the snapshot header, in the user's locale.

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

namespace tarvex {

// The locale's time format with seconds, without a time zone.
QString LocalTimeText(const QLocale& locale, const QTime& time);
// The snapshot's date picture: the locale's abbreviated month, two-digit day and year.
QString LocalDateText(const QLocale& locale, const QDate& date);

}  // namespace tarvex

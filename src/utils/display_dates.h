// The three forms a date takes on a page, one formatter each: a date ("1405/09/25"), a moment
// (that date, " - " and the 24-hour time) and a named day ("25 Qaws 1405", "۲۵ لیندۍ ۱۴۰۵").
// Digits and month names follow the language given; the calendar is the solar one unless a
// page's rule keeps the Gregorian. The computer's locale and its date format play no part, so
// two pages never show one moment two ways. It stands among the utilities so that records
// (a notification's date, a transaction's day) write their dates with it too.
#pragma once

#include "utils/text_language.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace DisplayDates {

enum class Calendar { Solar, Gregorian };

// How finely a moment's time is shown: hours and minutes, or with the seconds too (a service's
// health, which changes from one second to the next).
enum class Precision { Minutes, Seconds };

// Year, month and day, "/" between them, month and day of two digits.
QString date(const QDate &date, TextLanguage language, Calendar calendar = Calendar::Solar);

// The moment's date and its hours:minutes from 00:00 to 23:59, " - " between them. A stamp with
// a zone (UTC, an offset) is shown on Kabul's clock; a wall time without one as it stands.
QString moment(const QDateTime &time, TextLanguage language, Calendar calendar = Calendar::Solar,
               Precision precision = Precision::Minutes);

// A moment of the last few days, where the year goes without saying: month and day ("/"
// between them, two digits each), a blank and the time as moment() writes it ("12/16 06:44").
QString recentMoment(const QDateTime &time, TextLanguage language,
                     Calendar calendar = Calendar::Solar);

// A time of day, 00:00 to 23:59, as moment() writes it.
QString clock(const QTime &time, TextLanguage language);

// The day, the month's name in the language and the year.
QString named(const QDate &date, TextLanguage language, Calendar calendar = Calendar::Solar);

// The wall date of a moment as moment() shows it: Kabul's for a stamp with a zone.
QDate kabulDate(const QDateTime &time);

// A date or a moment written by the service or an older version of this program in a numeric
// form ("2026/03/20 - 10:15", "2026-03-20 10:15:00", "2026-03-20T10:15:00Z", "2026/03/20"),
// read as the wall time it names; nothing when the text is no such date.
std::optional<QDateTime> readWritten(const QString &text);

// text with every numeric date or moment in it (as readWritten reads them) written as moment()
// or date() writes it.
QString rewriteWritten(const QString &text, TextLanguage language);

} // namespace DisplayDates

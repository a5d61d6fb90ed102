// The two forms a date takes wherever no screen rule fixes one: a day ("15 December 2026",
// "۱۵ دسامبر ۲۰۲۶") and a moment (that day, a comma and the 24-hour time). Month names and
// digits follow the language; the computer's locale and its date format play no part, so two
// screens never show one moment two ways.
#pragma once

#include "l10n/text_language.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace DisplayDates {

// The Gregorian day with the language's month name, digits of the language.
QString day(const QDate &date, TextLanguage language);

// The moment in Kabul time (a wall time without a zone as it stands): the day, a comma ("،" in
// Dari and Pashto) and hours:minutes from 00:00 to 23:59.
QString moment(const QDateTime &time, TextLanguage language);

} // namespace DisplayDates

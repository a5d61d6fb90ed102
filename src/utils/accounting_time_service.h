// Kabul time, the clock of the accounting day: UTC + 4:30, no daylight saving.
// Every calendar date taken from a stored UTC stamp is its Kabul date, so a movement
// recorded just after midnight in Kabul never shows, or counts for, the day before.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QTimeZone>
#include <QVariant>

class AccountingTimeService
{
public:
    // "Asia/Kabul" from the time-zone database, or a fixed +4:30 where it is missing.
    static const QTimeZone &kabulZone();

    // The same instant, with calendar fields that read as Kabul wall time.
    static QDateTime inKabul(const QDateTime &value);

    // The calendar date a value stands for: a value with a zone (a UTC stamp) gives its
    // Kabul date; a value without one (local wall time) keeps its own date.
    static QDate calendarDate(const QDateTime &value);

    // Today's date in Kabul, from the process clock.
    static QDate todayInKabul();

    // A date-time, or a value whose text parses leniently as one, recorded on today's
    // Kabul date. Anything unparsable gives false.
    static bool isCreatedOnKabulDay(const QVariant &value);
};

// The month grid of the solar-calendar date picker: days per month, the weekday of day 1
// counted from Saturday, the 42 cells of six weeks, month navigation, and the numbers and
// texts of the grid in the catalogue's language (English, else Persian digits).
#pragma once

#include "utils/afghan_calendar.h"

#include <QList>
#include <QStringList>

namespace SolarMonthGrid {

inline constexpr int kCells = 42;

int daysInMonth(int year, int month);
// Saturday 0 ... Friday 6: (J + 2) mod 7 with J the Julian day number.
int weekdayFromSaturday(const SolarDate &date);
// Day number per cell (0 for an empty cell), six weeks from Saturday.
QList<int> cells(int year, int month);
SolarDate previousMonth(const SolarDate &firstOfMonth);
SolarDate nextMonth(const SolarDate &firstOfMonth);

// Locale names starting "en" (any case) are English; all others use the Persian script.
bool isEnglish(const QString &localeName);
QStringList weekDays(const QString &localeName);
QString localizedNumber(int number, const QString &localeName);
// "1403/01/05", with Persian digits outside English.
QString localizedNumericDate(const SolarDate &date, const QString &localeName);

} // namespace SolarMonthGrid

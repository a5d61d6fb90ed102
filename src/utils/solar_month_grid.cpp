/*
 * Lays out a solar month by converting just its first day to a Julian day number and deriving the
 * other cells by arithmetic. Nothing is kept between calls; the year, month and locale name come
 * in with each one. The month steps ignore the day they are given and return day 1, so their
 * result can be fed back in.
 */
#include "utils/solar_month_grid.h"

#include "utils/persian_number_utils.h"

namespace SolarMonthGrid {

int daysInMonth(int year, int month)
{
    if (month <= 6)
        return 31;
    if (month <= 11)
        return 30;
    return AfghanCalendar::isLeapYear(year) ? 30 : 29;
}

int weekdayFromSaturday(const SolarDate &date)
{
    const qint64 julianDay =
        AfghanCalendar::fromSolar(date.year, date.month, date.day).toJulianDay();
    // Julian day 0 was a Monday, which the shift by 2 moves to index 2. Day 2451545, a Saturday,
    // gives 2451547 mod 7 = 0.
    return int((julianDay + 2) % 7);
}

QList<int> cells(int year, int month)
{
    const int offset = weekdayFromSaturday(SolarDate{year, month, 1});
    const int days = daysInMonth(year, month);
    QList<int> out(kCells, 0);
    for (int i = 0; i < kCells; ++i) {
        // With offset 3, cell 3 holds day 1 and cell 33 holds day 31. The latest start, offset 6,
        // ends a 31-day month at cell 36, within the 42.
        const int day = i - offset + 1;
        if (day >= 1 && day <= days)
            out[i] = day;
    }
    return out;
}

SolarDate previousMonth(const SolarDate &first)
{
    return first.month == 1 ? SolarDate{first.year - 1, 12, 1}
                            : SolarDate{first.year, first.month - 1, 1};
}

SolarDate nextMonth(const SolarDate &first)
{
    return first.month == 12 ? SolarDate{first.year + 1, 1, 1}
                             : SolarDate{first.year, first.month + 1, 1};
}

bool isEnglish(const QString &localeName)
{
    return localeName.toLower().startsWith(QLatin1String("en"));
}

QStringList weekDays(const QString &localeName)
{
    // Both lists start at Saturday, so weekdayFromSaturday's result indexes them directly.
    if (isEnglish(localeName))
        return {QStringLiteral("Sat"), QStringLiteral("Sun"), QStringLiteral("Mon"),
                QStringLiteral("Tue"), QStringLiteral("Wed"), QStringLiteral("Thu"),
                QStringLiteral("Fri")};
    return {QStringLiteral("ش"), QStringLiteral("ی"), QStringLiteral("د"), QStringLiteral("س"),
            QStringLiteral("چ"), QStringLiteral("پ"), QStringLiteral("ج")};
}

QString localizedNumber(int number, const QString &localeName)
{
    return isEnglish(localeName) ? QString::number(number) : AfghanCalendar::formatNumber(number);
}

QString localizedNumericDate(const SolarDate &date, const QString &localeName)
{
    const QString text = QStringLiteral("%1/%2/%3")
                             .arg(date.year)
                             .arg(date.month, 2, 10, QLatin1Char('0'))
                             .arg(date.day, 2, 10, QLatin1Char('0'));
    return isEnglish(localeName) ? text : PersianNumberUtils::toPersianDigits(text);
}

} // namespace SolarMonthGrid

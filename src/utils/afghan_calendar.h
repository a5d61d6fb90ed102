// The Afghan solar hijri calendar: conversion from and to Gregorian dates, month and
// weekday names in Dari, Pashto and English, and the Kabul "today".
//
// The conversion is the arithmetic calendar whose leap years follow the published break
// years (valid for solar years -61 to 3177, i.e. Gregorian 20 March 560 to March 3799);
// dates outside throw std::out_of_range.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

struct SolarDate
{
    int year = 0;
    int month = 0; // 1..12
    int day = 0;
    bool operator==(const SolarDate &) const = default;
};

struct LocalizedCalendarDate
{
    QString year;
    QString month; // month name
    QString day;
    bool operator==(const LocalizedCalendarDate &) const = default;
};

class AfghanCalendar
{
public:
    static SolarDate toSolar(const QDate &gregorian);
    static QDate fromSolar(int year, int month, int day);
    static bool isLeapYear(int solarYear);
    static int monthLength(int solarYear, int month);

    // Dates of stored UTC stamps are their Kabul dates; values without a zone keep their own.
    // "۱۴۰۳/۰۱/۰۱": year, month and day padded to two digits, Persian digits.
    static QString toAfghanDate(const QDateTime &value);
    static QString toAfghanDate(const QDate &date);
    // "۲ حمل ۱۴۰۳": day, Dari month name, year; Persian digits.
    static QString toAfghanDateWithMonth(const QDateTime &value);

    static QString formatNumber(qint64 value);
    static QString convertToPersianNumbers(const QString &text);

    // Today's date in Kabul, and its solar form as toAfghanDate writes it.
    static QDate getAfghanistanDate();
    static QString currentAfghanDateWithTimezone();

    // Locale names starting with "en" give English, "ps" Pashto, anything else Dari.
    static QString solarMonthName(int month, const QString &localeName);
    static QString gregorianMonthName(int month, const QString &localeName);
    // English for "en..." locales, the Dari names otherwise (Pashto uses them too).
    static QString localizedWeekDayName(const QDateTime &value, const QString &localeName);
    static LocalizedCalendarDate localizedGregorianDate(const QDateTime &value,
                                                        const QString &localeName);
    static LocalizedCalendarDate localizedAfghanDate(const QDateTime &value,
                                                     const QString &localeName);
};

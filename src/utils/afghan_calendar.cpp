/*
 * Converts between Gregorian dates and the solar calendar, and words dates in Dari, Pashto or
 * English. Both directions rest on yearInfo, which finds the March day a solar year begins on and
 * its place in the leap cycle; the rest counts Julian days from that start. Values with a time are
 * first reduced to a date by AccountingTimeService::calendarDate. The conversions throw
 * std::out_of_range for dates they cannot place.
 */
#include "utils/afghan_calendar.h"

#include "utils/accounting_time_service.h"
#include "utils/display_dates.h"
#include "utils/persian_number_utils.h"

#include <array>
#include <stdexcept>

namespace {

// Years at which the 33-year leap pattern of the solar calendar breaks.
constexpr std::array<int, 20> kBreaks = {-61,  9,    38,   199,  426,  686,  756,
                                         818,  1111, 1181, 1210, 1635, 2060, 2097,
                                         2192, 2262, 2324, 2394, 2456, 3178};

// Truncating division and remainder, as the published algorithm uses them.
constexpr int tdiv(int a, int b)
{
    return a / b;
}
constexpr int tmod(int a, int b)
{
    return a - (a / b) * b;
}

struct YearInfo
{
    // 1 to 4 are the years since the last leap year; toSolar relies on 1 to mean that the year
    // before was leap.
    int leap; // 0 in a leap year
    int gregorianYear;
    int march; // day in March of the Gregorian year on which the solar year begins
};

YearInfo yearInfo(int jy)
{
    // Accepts -61 to 3177. The last entry only closes the table, so the loop below must break,
    // with jump as the length of the period holding jy.
    if (jy < kBreaks.front() || jy >= kBreaks.back())
        throw std::out_of_range("Solar year out of range: " + std::to_string(jy));
    const int gy = jy + 621;
    int leapJ = -14;
    int jp = kBreaks[0];
    int jump = 0;
    for (std::size_t i = 1; i < kBreaks.size(); ++i) {
        const int jm = kBreaks[i];
        jump = jm - jp;
        if (jy < jm)
            break;
        // A completed period adds 8 leap years per 33 and one per 4 left over: the 70 years from
        // 1111 to 1181 add 16 + 1.
        leapJ += tdiv(jump, 33) * 8 + tdiv(tmod(jump, 33), 4);
        jp = jm;
    }
    int n = jy - jp;
    leapJ += tdiv(n, 33) * 8 + tdiv(tmod(n, 33) + 3, 4);
    // A period with 4 years left over needs one more leap day from four years before its end;
    // without it 1177 would begin a day early.
    if (tmod(jump, 33) == 4 && jump - n == 4)
        leapJ += 1;
    // Gregorian leap days on the same scale. For 2024 this is 506 - 15 - 150 = 341, equal to leapJ
    // for 1403, so that year begins on 20 March.
    const int leapG = tdiv(gy, 4) - tdiv((tdiv(gy, 100) + 1) * 3, 4) - 150;
    const int march = 20 + leapJ - leapG;
    // Must follow the leapJ sum, which needs the unshifted n. It stops a period's last years from
    // testing as leap just before the next period opens with a leap year: 1634 has n = 424, which
    // would pass, but becomes 428 and ends as 4.
    if (jump - n < 6)
        n = n - jump + tdiv(jump + 4, 33) * 33;
    int leap = tmod(tmod(n + 1, 33) - 1, 4);
    // n + 1 is a multiple of 33: a fourth year that is not leap, because this gap lasts five
    // years.
    if (leap == -1)
        leap = 4;
    return {leap, gy, march};
}

qint64 firstDayOfYear(const YearInfo &info)
{
    return QDate(info.gregorianYear, 3, info.march).toJulianDay();
}

enum class Language { Dari, Pashto, English };

// Matches the prefix in either case, so en_US is English and ps_AF Pashto; an empty or unknown
// name means Dari.
Language languageOf(const QString &localeName)
{
    const QString lower = localeName.toLower();
    if (lower.startsWith(QLatin1String("en")))
        return Language::English;
    if (lower.startsWith(QLatin1String("ps")))
        return Language::Pashto;
    return Language::Dari;
}

const std::array<const char16_t *, 12> kSolarDari = {u"حمل", u"ثور",   u"جوزا",  u"سرطان",
                                                     u"اسد", u"سنبله", u"میزان", u"عقرب",
                                                     u"قوس", u"جدی",   u"دلو",   u"حوت"};
const std::array<const char16_t *, 12> kSolarPashto = {u"وری",   u"غویی",   u"غبرګولی", u"چنګاښ",
                                                       u"زمری",  u"وږی",    u"تله",     u"لړم",
                                                       u"لیندۍ", u"مرغومی", u"سلواغه",  u"کب"};
const std::array<const char16_t *, 12> kSolarEnglish = {u"Hamal", u"Sawr",    u"Jawza", u"Saratan",
                                                        u"Asad",  u"Sonbola", u"Mizan", u"Aqrab",
                                                        u"Qaws",  u"Jadi",    u"Dalwa", u"Hoot"};

const std::array<const char16_t *, 12> kGregorianDari = {
    u"جنوری", u"فبروری", u"مارچ",   u"اپریل", u"می",     u"جون",
    u"جولای", u"آگوست",  u"سپتمبر", u"اکتبر", u"نوامبر", u"دسامبر"};
const std::array<const char16_t *, 12> kGregorianPashto = {
    u"جنوري", u"فبروري", u"مارچ",   u"اپرېل",  u"مې",    u"جون",
    u"جولای", u"اګست",   u"سپتمبر", u"اکتوبر", u"نومبر", u"ډسمبر"};
const std::array<const char16_t *, 12> kGregorianEnglish = {
    u"January", u"February", u"March",     u"April",   u"May",      u"June",
    u"July",    u"August",   u"September", u"October", u"November", u"December"};

// Indexed from Saturday.
const std::array<const char16_t *, 7> kWeekDari = {
    u"شنبه", u"یکشنبه", u"دوشنبه", u"سه\u200Cشنبه", u"چهارشنبه", u"پنجشنبه", u"جمعه"};
const std::array<const char16_t *, 7> kWeekEnglish = {
    u"Saturday", u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday"};

QString monthName(const std::array<const char16_t *, 12> &names, int month)
{
    if (month < 1 || month > 12)
        throw std::out_of_range("Month out of range: " + std::to_string(month));
    return QString::fromUtf16(names[static_cast<std::size_t>(month - 1)]);
}

// ASCII digits in English, Persian digits otherwise; not padded.
QString localizedNumber(int value, const QString &localeName)
{
    const QString text = QString::number(value);
    return languageOf(localeName) == Language::English ? text
                                                       : PersianNumberUtils::toPersianDigits(text);
}

} // namespace

// Starts from the solar year beginning in the date's Gregorian year and counts days from its
// first: 20 March 2024 has k = 0 and gives 1403/1/1.
SolarDate AfghanCalendar::toSolar(const QDate &gregorian)
{
    if (!gregorian.isValid())
        throw std::out_of_range("Invalid Gregorian date");
    const qint64 jdn = gregorian.toJulianDay();
    int jy = gregorian.year() - 621;
    const YearInfo info = yearInfo(jy);
    qint64 k = jdn - firstDayOfYear(info);
    if (k >= 0) {
        // Six months of 31 days make 186, so k = 185 is still 6/31.
        if (k <= 185)
            return {jy, 1 + static_cast<int>(k / 31), static_cast<int>(k % 31) + 1};
        k -= 186;
    } else {
        jy -= 1;
        if (jy < kBreaks.front())
            throw std::out_of_range("Date before the solar calendar's range");
        // Months 7 to 12 of an ordinary year have 179 days, so k now counts from month 7 of the
        // year before: 19 March 2024 goes from -1 to 178, giving 1402/12/29.
        k += 179;
        // The year before was leap, with one day more: 20 March 2025 reaches 179 and gives
        // 1403/12/30.
        if (info.leap == 1)
            k += 1;
    }
    return {jy, 7 + static_cast<int>(k / 30), static_cast<int>(k % 30) + 1};
}

QDate AfghanCalendar::fromSolar(int year, int month, int day)
{
    // Refusing day 30 of month 12 in an ordinary year keeps it from spilling into the next year.
    if (month < 1 || month > 12 || day < 1 || day > monthLength(year, month))
        throw std::out_of_range("Invalid solar date");
    const qint64 first = firstDayOfYear(yearInfo(year));
    // Counts 31 days a month, then takes back one for each 30-day month passed: 12/29 gives 341 -
    // 5 + 28 = 364.
    const qint64 offset = (month - 1) * 31 - tdiv(month, 7) * (month - 7) + day - 1;
    return QDate::fromJulianDay(first + offset);
}

bool AfghanCalendar::isLeapYear(int solarYear)
{
    return yearInfo(solarYear).leap == 0;
}

// Only month 12 looks the year up, so other months accept a year outside the table; fromSolar
// still rejects it through yearInfo.
int AfghanCalendar::monthLength(int solarYear, int month)
{
    if (month < 1 || month > 12)
        throw std::out_of_range("Month out of range: " + std::to_string(month));
    if (month <= 6)
        return 31;
    if (month <= 11)
        return 30;
    return isLeapYear(solarYear) ? 30 : 29;
}

// The two solar forms are the date formatter's, written as a Dari page writes them.
QString AfghanCalendar::toAfghanDate(const QDate &date)
{
    if (!date.isValid())
        throw std::out_of_range("Invalid Gregorian date");
    return DisplayDates::date(date, TextLanguage::Dari);
}

QString AfghanCalendar::toAfghanDate(const QDateTime &value)
{
    return toAfghanDate(AccountingTimeService::calendarDate(value));
}

QString AfghanCalendar::toAfghanDateWithMonth(const QDateTime &value)
{
    const QDate date = AccountingTimeService::calendarDate(value);
    if (!date.isValid())
        throw std::out_of_range("Invalid Gregorian date");
    return DisplayDates::named(date, TextLanguage::Dari);
}

QString AfghanCalendar::formatNumber(qint64 value)
{
    return convertToPersianNumbers(QString::number(value));
}

QString AfghanCalendar::convertToPersianNumbers(const QString &text)
{
    return PersianNumberUtils::toPersianDigits(text);
}

QDate AfghanCalendar::getAfghanistanDate()
{
    return AccountingTimeService::todayInKabul();
}

QString AfghanCalendar::currentAfghanDateWithTimezone()
{
    return toAfghanDate(getAfghanistanDate());
}

QString AfghanCalendar::solarMonthName(int month, const QString &localeName)
{
    switch (languageOf(localeName)) {
    case Language::English:
        return monthName(kSolarEnglish, month);
    case Language::Pashto:
        return monthName(kSolarPashto, month);
    case Language::Dari:
        break;
    }
    return monthName(kSolarDari, month);
}

QString AfghanCalendar::gregorianMonthName(int month, const QString &localeName)
{
    switch (languageOf(localeName)) {
    case Language::English:
        return monthName(kGregorianEnglish, month);
    case Language::Pashto:
        return monthName(kGregorianPashto, month);
    case Language::Dari:
        break;
    }
    return monthName(kGregorianDari, month);
}

QString AfghanCalendar::localizedWeekDayName(const QDateTime &value, const QString &localeName)
{
    // Qt numbers Monday 1 to Sunday 7, the tables start at Saturday: 6 becomes 0, 7 becomes 1 and
    // Friday's 5 becomes 6.
    const int index = (AccountingTimeService::calendarDate(value).dayOfWeek() + 1) % 7;
    const auto &names = languageOf(localeName) == Language::English ? kWeekEnglish : kWeekDari;
    return QString::fromUtf16(names[static_cast<std::size_t>(index)]);
}

LocalizedCalendarDate AfghanCalendar::localizedGregorianDate(const QDateTime &value,
                                                             const QString &localeName)
{
    // An invalid date has month 0, which makes gregorianMonthName throw.
    const QDate date = AccountingTimeService::calendarDate(value);
    return {localizedNumber(date.year(), localeName), gregorianMonthName(date.month(), localeName),
            localizedNumber(date.day(), localeName)};
}

LocalizedCalendarDate AfghanCalendar::localizedAfghanDate(const QDateTime &value,
                                                          const QString &localeName)
{
    // A stamp of 19:30 UTC on 19 March 2024 is already 20 March in Kabul, so it reads as day 1 of
    // 1403.
    const SolarDate s = toSolar(AccountingTimeService::calendarDate(value));
    return {localizedNumber(s.year, localeName), solarMonthName(s.month, localeName),
            localizedNumber(s.day, localeName)};
}

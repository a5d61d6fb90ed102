/*
 * Turns a quick-range choice into start and end times, and words date filters in English, Dari or
 * Pashto. Ranges are counted in the Gregorian calendar of QDate and in local time; only the
 * displayed text goes through the Afghan calendar. The banner picks its language by code prefix
 * with bannerLanguage, while labels and messages go through pick and the shared text-language
 * rule. No function here keeps state between calls, so they can be called in any order.
 */
#include "providers/date_filter_service.h"

#include "utils/afghan_calendar.h"
#include "utils/persian_number_utils.h"
#include "utils/text_language.h"

#include <stdexcept>

namespace {

// Calendar arithmetic with carry: a month of 0 or less counts back into earlier years, a day
// past the end of its month runs on into the next month (31 August less six months: 3 March).
QDate carriedDate(int year, int month, int day)
{
    while (month <= 0) {
        month += 12;
        --year;
    }
    while (month > 12) {
        month -= 12;
        ++year;
    }
    // Starts from the 1st, which exists in every month, and then adds days: QDate(2023, 2, 29)
    // would be invalid, while 1 February plus 28 days gives 1 March 2023. In a leap year the
    // overflow is one day shorter, so day 31 of February becomes 2 March.
    return QDate(year, month, 1).addDays(day - 1);
}

// startOfDay gives the first moment that exists on that date, which matters in zones where a clock
// change skips 00:00.
QDateTime localMidnight(const QDate &date)
{
    return date.startOfDay(Qt::LocalTime);
}

enum class BannerLanguage { English, Dari, Pashto };

// Matches by prefix and ignores case, so "en_US" counts as English. Every code that is neither
// "en" nor "ps", an empty one included, falls to Dari.
BannerLanguage bannerLanguage(const QString &languageCode)
{
    const QString code = languageCode.toLower();
    if (code.startsWith(QLatin1String("en")))
        return BannerLanguage::English;
    if (code.startsWith(QLatin1String("ps")))
        return BannerLanguage::Pashto;
    return BannerLanguage::Dari;
}

QString pick(const QString &localeName, const QString &en, const QString &fa, const QString &ps)
{
    return pickText(textLanguageForLocaleName(localeName), en, fa, ps);
}

} // namespace

// The end is the given moment itself, not the end of its day. For lastThreeMonths on 15 January
// 2025 the month becomes -2, which carriedDate turns into October 2024, so the range starts at
// midnight on 15 October.
DateRange DateFilterService::quickRange(QuickDateRange range, const QDateTime &now)
{
    // Converted before the date is taken, because the calendar day depends on the zone: 20:30 UTC
    // is already 01:00 of the next day at +04:30.
    const QDateTime local = now.toLocalTime();
    const QDate today = local.date();
    switch (range) {
    case QuickDateRange::today:
        return {localMidnight(today), local};
    case QuickDateRange::thisWeek:
        // Weeks begin on Monday (dayOfWeek 1).
        return {localMidnight(today.addDays(1 - today.dayOfWeek())), local};
    case QuickDateRange::thisMonth:
        return {localMidnight(QDate(today.year(), today.month(), 1)), local};
    case QuickDateRange::lastThreeMonths:
        return {localMidnight(carriedDate(today.year(), today.month() - 3, today.day())), local};
    case QuickDateRange::lastSixMonths:
        return {localMidnight(carriedDate(today.year(), today.month() - 6, today.day())), local};
    case QuickDateRange::lastYear:
        return {localMidnight(carriedDate(today.year() - 1, today.month(), today.day())), local};
    }
    // Reached only by a value outside the listed cases; start and end are then the same moment.
    return {local, local};
}

QString DateFilterService::quickRangeLabel(QuickDateRange range, const QString &localeName)
{
    switch (range) {
    case QuickDateRange::today:
        return pick(localeName, QStringLiteral("Today"), QStringLiteral("امروز"),
                    QStringLiteral("نن"));
    case QuickDateRange::thisWeek:
        return pick(localeName, QStringLiteral("This week"), QStringLiteral("هفته جاری"),
                    QStringLiteral("روانه اوونۍ"));
    case QuickDateRange::thisMonth:
        return pick(localeName, QStringLiteral("This month"), QStringLiteral("ماه جاری"),
                    QStringLiteral("روانه میاشت"));
    case QuickDateRange::lastThreeMonths:
        return pick(localeName, QStringLiteral("Last three months"), QStringLiteral("سه ماه اخیر"),
                    QStringLiteral("وروستۍ درې میاشتې"));
    case QuickDateRange::lastSixMonths:
        return pick(localeName, QStringLiteral("Last six months"), QStringLiteral("شش ماه اخیر"),
                    QStringLiteral("وروستۍ شپږ میاشتې"));
    case QuickDateRange::lastYear:
        return pick(localeName, QStringLiteral("Last year"), QStringLiteral("یک سال اخیر"),
                    QStringLiteral("تېر کال"));
    }
    return QString();
}

// The last millisecond of the local day that holds the value, so an end date chosen by day takes
// in that whole day.
QDateTime DateFilterService::endOfDay(const QDateTime &value)
{
    const QDateTime local = value.toLocalTime();
    return local.date().endOfDay(Qt::LocalTime);
}

QString DateFilterService::convertToPersianDigits(const QString &text)
{
    return PersianNumberUtils::toPersianDigits(text);
}

QString DateFilterService::convertDateTimeToAfghan(const QDateTime &value,
                                                   const QString &languageCode)
{
    QString text;
    try {
        text = AfghanCalendar::toAfghanDate(value.toLocalTime());
    } catch (const std::exception &) {
        // When the Afghan conversion throws, the Gregorian date stands in, padded to two digits
        // for month and day: 5 March 2024 is laid out as 2024/03/05 before its digits are made
        // Persian.
        const QDate date = value.date();
        text = convertToPersianDigits(QStringLiteral("%1/%2/%3")
                                          .arg(date.year())
                                          .arg(date.month(), 2, 10, QLatin1Char('0'))
                                          .arg(date.day(), 2, 10, QLatin1Char('0')));
    }
    // Runs after both paths, so the fallback's Persian digits are turned back for English too.
    if (languageCode.toLower().startsWith(QLatin1String("en")))
        text = PersianNumberUtils::convertToEnglishDigits(text);
    return text;
}

// Either end may be missing, and with both missing the text is empty. The two ends are not
// compared: they are written in the order given.
QString DateFilterService::buildDateFilterText(const std::optional<QDateTime> &start,
                                               const std::optional<QDateTime> &end,
                                               const QString &languageCode)
{
    if (!start && !end)
        return QString();
    const BannerLanguage language = bannerLanguage(languageCode);
    const auto choose = [language](const QString &en, const QString &fa, const QString &ps) {
        return language == BannerLanguage::English  ? en
               : language == BannerLanguage::Pashto ? ps
                                                    : fa;
    };
    // A missing end leaves an empty string here, which is never shown because the one-sided
    // branches below return first.
    const QString from = start ? convertDateTimeToAfghan(*start, languageCode) : QString();
    const QString to = end ? convertDateTimeToAfghan(*end, languageCode) : QString();
    if (!start)
        return choose(QStringLiteral("Date filter: until "), QStringLiteral("فیلتر تاریخ: تا "),
                      QStringLiteral("د نېټې فلټر: تر ")) +
               to;
    if (!end)
        return choose(QStringLiteral("Date filter: from "), QStringLiteral("فیلتر تاریخ: از "),
                      QStringLiteral("د نېټې فلټر: له ")) +
               from;
    return choose(QStringLiteral("Date filter: ") + from + QStringLiteral(" to ") + to,
                  QStringLiteral("فیلتر تاریخ: از ") + from + QStringLiteral(" تا ") + to,
                  QStringLiteral("د نېټې فلټر: له ") + from + QStringLiteral(" تر ") + to);
}

// The label is appended as it comes, without translation, so the caller has to supply it in the
// language of localeName.
QString DateFilterService::filterAppliedText(const QString &label, const QString &localeName)
{
    return pick(localeName, QStringLiteral("Date filter applied: "),
                QStringLiteral("فیلتر تاریخ اعمال شد: "), QStringLiteral("د نېټې فلټر پلی شو: ")) +
           label;
}

QString DateFilterService::endBeforeStartText(const QString &localeName)
{
    return pick(localeName, QStringLiteral("The end date cannot be before the start date."),
                QStringLiteral("تاریخ پایان نمی\u200Cتواند قبل از تاریخ شروع باشد"),
                QStringLiteral("د پای نېټه له پیل نېټې مخکې نه شي کېدای."));
}

// Date ranges for the lists' date filter: the six quick ranges, the custom range's end, and the
// one-line banner the lists show above their rows. Pure functions of "now" and the language;
// the sheet that offers them lives in the widget layer.
//
// Ranges are local date-times. Every quick range ends at now; "today" and "this week" start at
// local midnight (of today, of this week's Monday) so they hold the whole day, not only the
// current instant.
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

enum class QuickDateRange { today, thisWeek, thisMonth, lastThreeMonths, lastSixMonths, lastYear };

struct DateRange
{
    QDateTime start;
    QDateTime end;
};

class DateFilterService
{
public:
    static constexpr QuickDateRange kQuickRanges[] = {
        QuickDateRange::today,           QuickDateRange::thisWeek,      QuickDateRange::thisMonth,
        QuickDateRange::lastThreeMonths, QuickDateRange::lastSixMonths, QuickDateRange::lastYear,
    };

    // now: the current local date-time.
    static DateRange quickRange(QuickDateRange range, const QDateTime &now);
    // The chip label in the language of the catalogue's locale name.
    static QString quickRangeLabel(QuickDateRange range, const QString &localeName);

    // A custom range's end covers the whole chosen day, to its last millisecond.
    static QDateTime endOfDay(const QDateTime &value);

    // The banner: "" when both are missing. languageCode: "en..." English, "ps..." Pashto,
    // anything else Dari.
    static QString buildDateFilterText(const std::optional<QDateTime> &start,
                                       const std::optional<QDateTime> &end,
                                       const QString &languageCode);
    // The solar date as "۱۴۰۳/۰۱/۰۵" (ASCII digits for English); the Gregorian date in the same
    // form when the calendar cannot convert it.
    static QString convertDateTimeToAfghan(const QDateTime &value, const QString &languageCode);
    static QString convertToPersianDigits(const QString &text);

    // Message texts of the flow, by the catalogue's locale name.
    static QString filterAppliedText(const QString &label, const QString &localeName);
    static QString endBeforeStartText(const QString &localeName);
};

/*
 * Writes dates and times for display and reads numeric ones back out of text. The formatters take
 * the same path: a moment is first brought to its wall time, the day is split into year, month and
 * day of the chosen calendar, and the digits are then put into the language. Invalid input gives
 * an empty result. The reading side finds candidates with one shared pattern, lets readMatch()
 * check and convert them, and rewriteWritten() passes the accepted ones to moment() or date().
 */
#include "utils/display_dates.h"

#include "utils/accounting_time_service.h"
#include "utils/afghan_calendar.h"

#include <QRegularExpression>

namespace DisplayDates {

namespace {

// English leaves the switch and shares the last return, which also answers for a value outside the
// enum.
QString localeNameOf(TextLanguage language)
{
    switch (language) {
    case TextLanguage::Dari:
        return QStringLiteral("fa");
    case TextLanguage::Pashto:
        return QStringLiteral("ps");
    case TextLanguage::English:
        break;
    }
    return QStringLiteral("en");
}

struct Parts
{
    int year = 0;
    int month = 0;
    int day = 0;
};

Parts partsOf(const QDate &date, Calendar calendar)
{
    if (calendar == Calendar::Gregorian)
        return {date.year(), date.month(), date.day()};
    const SolarDate solar = AfghanCalendar::toSolar(date);
    return {solar.year, solar.month, solar.day};
}

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// A stamp with a zone is the office's moment, in Kabul; a wall time without one keeps its own
// day and hour.
QDateTime wallTime(const QDateTime &time)
{
    // UTC, an offset and a named time zone all count as a zone here; Qt::LocalTime alone does not.
    return time.timeSpec() == Qt::LocalTime ? time : AccountingTimeService::inKabul(time);
}

} // namespace

QString date(const QDate &date, TextLanguage language, Calendar calendar)
{
    if (!date.isValid())
        return {};
    const Parts p = partsOf(date, calendar);
    // The year is not padded. The two-argument arg() fills %2 and %3 in one pass: Gregorian 2026,
    // 3, 20 gives "2026/03/20" before the digits are put into the language.
    return localDigits(language, QStringLiteral("%1/%2/%3")
                                     .arg(p.year)
                                     .arg(twoDigits(p.month), twoDigits(p.day)));
}

QDate kabulDate(const QDateTime &time)
{
    if (!time.isValid())
        return {};
    // The zone has to be applied before the date is taken: 20:00 UTC is already 00:30 of the next
    // day in Kabul.
    return wallTime(time).date();
}

QString clock(const QTime &time, TextLanguage language)
{
    if (!time.isValid())
        return {};
    return localDigits(language, time.toString(QStringLiteral("HH:mm")));
}

QString moment(const QDateTime &time, TextLanguage language, Calendar calendar,
               Precision precision)
{
    if (!time.isValid())
        return {};
    // Date and hours are both read from this one converted value, so they stay on the same side of
    // midnight.
    const QDateTime local = wallTime(time);
    const QString hours =
        precision == Precision::Seconds
            ? localDigits(language, local.time().toString(QStringLiteral("HH:mm:ss")))
            : clock(local.time(), language);
    return date(local.date(), language, calendar) + QStringLiteral(" - ") + hours;
}

QString recentMoment(const QDateTime &time, TextLanguage language, Calendar calendar)
{
    if (!time.isValid())
        return {};
    const QDateTime local = wallTime(time);
    const Parts p = partsOf(local.date(), calendar);
    return localDigits(language, twoDigits(p.month) + QLatin1Char('/') + twoDigits(p.day)) +
           QLatin1Char(' ') + clock(local.time(), language);
}

QString named(const QDate &date, TextLanguage language, Calendar calendar)
{
    if (!date.isValid())
        return {};
    const Parts p = partsOf(date, calendar);
    const QString locale = localeNameOf(language);
    const QString month = calendar == Calendar::Gregorian
                              ? AfghanCalendar::gregorianMonthName(p.month, locale)
                              : AfghanCalendar::solarMonthName(p.month, locale);
    return localDigits(language, QString::number(p.day)) + QLatin1Char(' ') + month +
           QLatin1Char(' ') + localDigits(language, QString::number(p.year));
}

namespace {

// Latin, Persian or Arabic-Indic digits; a date of year, month and day joined by "/" or "-",
// then, after " - ", a blank or "T", a time of hours and minutes, seconds and a zone optional.
const QRegularExpression &writtenPattern()
{
    // The lookarounds keep a match from starting or ending inside a longer run of digits and
    // slashes, and \2 demands the same separator twice, so "2026/03-20" is no date. A time that
    // does not fit is left out: "2026/03/20 10:5" matches as the date alone. The Unicode option
    // lets \d match Persian and Arabic-Indic digits.
    static const QRegularExpression pattern(QStringLiteral(
        "(?<![\\d/\\-])(\\d{4})([/-])(\\d{1,2})\\2(\\d{1,2})"
        "(?:(?: - |[ T])(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.\\d+)?)?(Z|[+-]\\d{2}:?\\d{2})?)?"
        "(?![\\d/:])"),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// Works for digits of any script, "۱۴" giving 1 * 10 + 4 = 14. The text must hold nothing but
// digits, because digitValue() is -1 for other characters; the pattern's groups ensure that.
int digitsValue(const QString &text)
{
    int value = 0;
    for (const QChar c : text)
        value = value * 10 + c.digitValue();
    return value;
}

struct Written
{
    QDateTime time;
    bool hasTime = false;
};

std::optional<Written> readMatch(const QRegularExpressionMatch &m)
{
    const QDate day(digitsValue(m.captured(1)), digitsValue(m.captured(3)),
                    digitsValue(m.captured(4)));
    // A year this early is a solar one, already in the page's calendar.
    if (!day.isValid() || day.year() < 1700)
        return std::nullopt;
    // Midnight only fills the place here; hasTime = false keeps rewriteWritten() from showing it
    // as 00:00.
    if (m.captured(5).isEmpty())
        return Written{QDateTime(day, QTime(0, 0)), false};
    const QTime clock(digitsValue(m.captured(5)), digitsValue(m.captured(6)),
                      m.captured(7).isEmpty() ? 0 : digitsValue(m.captured(7)));
    if (!clock.isValid())
        return std::nullopt;
    // Without a zone the time stays Qt::LocalTime, which wallTime() later leaves as it is.
    QDateTime time(day, clock);
    const QString zone = m.captured(8);
    if (zone == QLatin1String("Z")) {
        time = QDateTime(day, clock, Qt::UTC);
    } else if (!zone.isEmpty()) {
        QString digits = zone.mid(1);
        digits.remove(QLatin1Char(':'));
        // For "+04:30" the digits are "0430", so (4 * 60 + 30) * 60 = 16200 seconds.
        const int seconds = (digitsValue(digits.left(2)) * 60 + digitsValue(digits.mid(2))) * 60;
        time = QDateTime(day, clock, Qt::OffsetFromUTC, zone.startsWith(QLatin1Char('-')) ? -seconds : seconds);
    }
    return Written{time, true};
}

} // namespace

std::optional<QDateTime> readWritten(const QString &text)
{
    const QRegularExpressionMatch m = writtenPattern().match(text.trimmed());
    // The pattern is not anchored, so the length is compared to refuse a date with other words
    // around it.
    if (!m.hasMatch() || m.capturedLength() != text.trimmed().size())
        return std::nullopt;
    const std::optional<Written> written = readMatch(m);
    if (!written)
        return std::nullopt;
    return written->time;
}

QString rewriteWritten(const QString &text, TextLanguage language)
{
    QString out;
    qsizetype from = 0;
    auto it = writtenPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const std::optional<Written> written = readMatch(m);
        // from stays where it was, so a refused match is copied unchanged with the next piece of
        // plain text.
        if (!written)
            continue;
        out += text.mid(from, m.capturedStart() - from);
        // The defaults of moment() and date() apply: the solar calendar, and minutes without
        // seconds.
        out += written->hasTime ? moment(written->time, language)
                                : date(written->time.date(), language);
        from = m.capturedEnd();
    }
    out += text.mid(from);
    return out;
}

} // namespace DisplayDates

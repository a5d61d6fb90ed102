/*
 * Reads ISO-8601 texts with one anchored pattern and writes UTC stamps. The pattern checks only
 * the shape; parse() then checks the ranges of date, time and offset and builds either a UTC
 * instant or a local wall time. nowStamp() takes its instant from the shared clock and formats it
 * with toUtcStamp().
 */
#include "utils/iso_date_time.h"

#include "platform/clock.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace {

const QRegularExpression &pattern()
{
    // date: YYYY-MM-DD or YYYYMMDD; time: HH[:MM[:SS[.fraction]]] (colons optional);
    // zone: Z or +HH[:MM] / -HH[MM].
    static const QRegularExpression re(QStringLiteral(
        R"(^([+-]?\d{4,6})(-?)(\d{2})\2(\d{2}))"
        R"((?:[T ](\d{2})(?::?(\d{2})(?::?(\d{2})(?:[.,](\d+))?)?)?)?)"
        R"((Z|z|[+-]\d{2}(?::?\d{2})?)?\z)")); // \z: "$" would allow a final line break
    return re;
}

} // namespace

namespace IsoDateTime {

std::optional<QDateTime> parse(const QString &text)
{
    const auto m = pattern().match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // In the compact form the year group first takes too many digits and gives them back:
    // "20260320" ends up as 2026, 03 and 20.
    const int year = m.captured(1).toInt();
    const int month = m.captured(3).toInt();
    const int day = m.captured(4).toInt();
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;

    int hour = 0, minute = 0, second = 0, msec = 0;
    bool endOfDay = false;
    if (m.hasCaptured(5)) {
        hour = m.captured(5).toInt();
        minute = m.hasCaptured(6) ? m.captured(6).toInt() : 0;
        second = m.hasCaptured(7) ? m.captured(7).toInt() : 0;
        if (m.hasCaptured(8)) {
            // Padded, then cut to three digits, not rounded: "5" becomes 500 and "123456" becomes
            // 123.
            const QString frac = (m.captured(8) + QStringLiteral("000")).left(3);
            msec = frac.toInt();
        }
        // "24:00" is the end of the day; anything else out of range is not a time.
        if (hour == 24 && minute == 0 && second == 0 && msec == 0) {
            // QTime has no hour 24, so the time is set to 00:00 and a day is added later:
            // 2026-03-20T24:00 becomes midnight of 2026-03-21.
            hour = 0;
            endOfDay = true;
        }
        if (hour > 23 || minute > 59 || second > 59)
            return std::nullopt;
    }
    const QTime time(hour, minute, second, msec);

    if (m.hasCaptured(9)) {
        const QString zone = m.captured(9);
        int offsetSeconds = 0;
        if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) != 0) {
            const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
            QString digits = zone.mid(1);
            digits.remove(QLatin1Char(':'));
            const int oh = digits.left(2).toInt();
            const int om = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
            if (oh > 23 || om > 59)
                return std::nullopt;
            // "-0330" gives -(3 * 3600 + 30 * 60) = -12600 seconds.
            offsetSeconds = sign * (oh * 3600 + om * 60);
        }
        QDateTime dt(date, time, Qt::OffsetFromUTC, offsetSeconds);
        if (endOfDay)
            dt = dt.addDays(1);
        return dt.toUTC();
    }
    QDateTime local(date, time, Qt::LocalTime);
    if (endOfDay)
        local = local.addDays(1);
    return local;
}

bool hasZone(const QString &text)
{
    // Only the shape is looked at, so a text with a zone can still be refused by parse(), for
    // instance for a month 13.
    const auto m = pattern().match(text);
    return m.hasMatch() && m.hasCaptured(9);
}

QString toUtcStamp(const QDateTime &value)
{
    return value.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

QString nowStamp()
{
    return toUtcStamp(Clock::instance().nowUtc());
}

} // namespace IsoDateTime

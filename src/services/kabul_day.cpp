/*
 * Finds the day, at a fixed offset of 4:30 ahead of UTC, that contains an instant, and gives its
 * two bounds as UTC stamps.
 */
#include "services/kabul_day.h"

#include "platform/clock.h"
#include "utils/iso_date_time.h"

namespace {
constexpr qint64 kKabulOffsetSeconds = 4 * 3600 + 30 * 60;
}

KabulDay KabulDay::containing(const QDateTime &instant)
{
    // Example: 20:00 UTC on 1 January shifts to 00:30 on 2 January, so the day runs from 19:30 UTC
    // on the 1st to 19:30 UTC on the 2nd.
    const QDate date = instant.toUTC().addSecs(kKabulOffsetSeconds).date();
    const QDateTime start = QDateTime(date, QTime(0, 0), Qt::UTC).addSecs(-kKabulOffsetSeconds);
    return KabulDay{IsoDateTime::toUtcStamp(start), IsoDateTime::toUtcStamp(start.addDays(1))};
}

KabulDay KabulDay::current()
{
    return containing(Clock::instance().nowUtc());
}

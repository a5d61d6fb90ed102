/*
 * Finds the UTC stamps that bound an instant's Kabul day, with current() passing the process
 * clock's time to containing().
 */
#include "utils/kabul_day.h"

#include "platform/clock.h"
#include "utils/accounting_time_service.h"
#include "utils/iso_date_time.h"

KabulDay KabulDay::containing(const QDateTime &instant)
{
    const QDate date = AccountingTimeService::inKabul(instant).date();
    // 20:00 UTC is already 00:30 the next day in Kabul, so that day starts at 19:30 UTC.
    const QDateTime start =
        QDateTime(date, QTime(0, 0), AccountingTimeService::kabulZone()).toUTC();
    return KabulDay{IsoDateTime::toUtcStamp(start), IsoDateTime::toUtcStamp(start.addDays(1))};
}

KabulDay KabulDay::current()
{
    return containing(Clock::instance().nowUtc());
}

/*
 * Turns instants into Kabul calendar dates for the accounting day. Conversions go through inKabul
 * and its one shared zone, while calendarDate leaves a local-time value unconverted. The day test
 * reads its argument as a moment first and compares dates last.
 */
#include "utils/accounting_time_service.h"

#include "platform/clock.h"
#include "utils/iso_date_time.h"
#include "utils/value_readers.h"

const QTimeZone &AccountingTimeService::kabulZone()
{
    static const QTimeZone zone = [] {
        QTimeZone named(QByteArrayLiteral("Asia/Kabul"));
        return named.isValid() ? named : QTimeZone(16200);
    }();
    return zone;
}

QDateTime AccountingTimeService::inKabul(const QDateTime &value)
{
    return value.toTimeZone(kabulZone());
}

QDate AccountingTimeService::calendarDate(const QDateTime &value)
{
    if (value.timeSpec() == Qt::LocalTime)
        return value.date();
    return inKabul(value).date();
}

QDate AccountingTimeService::todayInKabul()
{
    return inKabul(Clock::instance().nowUtc()).date();
}

bool AccountingTimeService::isCreatedOnKabulDay(const QVariant &value)
{
    QDateTime moment;
    if (value.typeId() == QMetaType::QDateTime) {
        moment = value.toDateTime();
    } else {
        const QString text = ValueReaders::textOrNothing(value).value_or(QString());
        const auto parsed = IsoDateTime::parse(text);
        if (!parsed)
            return false;
        moment = *parsed;
    }
    if (!moment.isValid())
        return false;
    // A stamp of 19:30 UTC is already 00:00 of the next Kabul day, so both sides are Kabul dates.
    return inKabul(moment).date() == todayInKabul();
}

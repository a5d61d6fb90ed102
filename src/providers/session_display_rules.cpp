/*
 * Turns session data into display values: a rounded share, a Gregorian date text and a device
 * kind, each computed from its arguments alone.
 */
#include "providers/session_display_rules.h"
#include "utils/display_dates.h"

#include "utils/accounting_time_service.h"
#include "utils/persian_number_utils.h"

#include <cmath>

namespace SessionDisplayRules {

// 1 of 8 is 12.5 and gives 13; 1 of 3 gives 33. The casts to double come before the division,
// which would otherwise drop the fraction.
qlonglong sharePercent(qlonglong count, qlonglong total)
{
    if (total < 1)
        return 0;
    // std::round rounds halves away from zero.
    return static_cast<qlonglong>(
        std::round(static_cast<double>(count) / static_cast<double>(total) * 100.0));
}

QString formatDate(const QDateTime &time, bool persianDigits)
{
    if (!time.isValid())
        return {};
    // Sessions keep the Gregorian calendar; their digits follow the language.
    return DisplayDates::date(AccountingTimeService::calendarDate(time),
                              persianDigits ? TextLanguage::Dari : TextLanguage::English,
                              DisplayDates::Calendar::Gregorian);
}

DeviceKind deviceKind(const QString &device)
{
    // Lower-casing matters only for letters that have case; text with extra words around a match
    // falls to other.
    const QString key = device.toLower();
    if (key == QStringLiteral("موبایل"))
        return DeviceKind::phone;
    if (key == QStringLiteral("تبلت"))
        return DeviceKind::tablet;
    if (key == QStringLiteral("دسکتاپ"))
        return DeviceKind::computer;
    return DeviceKind::other;
}

} // namespace SessionDisplayRules

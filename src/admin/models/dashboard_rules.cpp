/*
 * Turns the dashboard's raw figures into greetings, colours and short texts. The health verdict is
 * built on the same colour functions that grade the single figures, so their thresholds have one
 * home. Missing records arrive as empty optionals and become "unknown", a dash or the placeholder
 * instead of a zero. The functions hold no state.
 */
#include "admin/models/dashboard_rules.h"

#include "utils/accounting_time_service.h"
#include "utils/persian_number_utils.h"

#include <cmath>

namespace admin::DashboardRules {

QString greeting(int hour)
{
    if (hour >= 4 && hour <= 11)
        return QStringLiteral("صبح بخیر");
    if (hour >= 12 && hour <= 16)
        return QStringLiteral("ظهر بخیر");
    if (hour >= 17 && hour <= 19)
        return QStringLiteral("عصر بخیر");
    return QStringLiteral("شب بخیر");
}

QString greetingAt(const QDateTime &instant)
{
    return greeting(AccountingTimeService::inKabul(instant).time().hour());
}

QRgb loadColor(double percent)
{
    // Comparisons with NaN are false, so an unreadable load could never pass as green; the test
    // states that outcome openly.
    if (std::isnan(percent))
        return Colors::red;
    if (percent < 70)
        return Colors::green;
    // The limits belong to the worse band: 70 is already amber and 85 already red.
    if (percent < 85)
        return Colors::amber;
    return Colors::red;
}

QRgb connectionColor(double connections)
{
    if (std::isnan(connections))
        return Colors::red;
    if (connections < 10)
        return Colors::green;
    if (connections < 20)
        return Colors::blue;
    return Colors::red;
}

bool isHealthy(const std::optional<SystemHealthMetrics> &health)
{
    // This must come first: without a record the status is "unknown" and the function returns
    // here, so the dereferences below always have a value.
    if (!isHealthyStatus(health))
        return false;
    // One red figure overrides the status: "healthy" with the disk at 85 gives false, while 84 is
    // amber and still passes.
    for (const double load : {health->cpuUsage, health->memoryUsage, health->diskUsage}) {
        if (loadColor(load) == Colors::red)
            return false;
    }
    return connectionColor(double(health->activeConnections)) != Colors::red;
}

bool isHealthyStatus(const std::optional<SystemHealthMetrics> &health)
{
    const QString status = statusText(health);
    return status == QLatin1String("healthy") || status == QLatin1String("online");
}

QString statusText(const std::optional<SystemHealthMetrics> &health)
{
    return health ? health->serverStatus : QStringLiteral("unknown");
}

QString percentText(const std::optional<SystemHealthMetrics> &health, double value)
{
    if (!health)
        return QStringLiteral("-");
    // Rounds for display only, while the colour is chosen from the unrounded value: 84.6 reads as
    // 85 per cent but is still amber in loadColor.
    return countText(static_cast<qint64>(std::round(value))) + QLatin1Char('%');
}

QString connectionsText(const std::optional<SystemHealthMetrics> &health)
{
    return health ? countText(health->activeConnections) : QStringLiteral("-");
}

QString badgeText(int unread)
{
    if (unread <= 0)
        return {};
    // 99 is shown as it is and 100 becomes 99 with a plus, which keeps the badge to three
    // characters.
    return unread >= 100 ? countText(99) + QLatin1Char('+') : countText(unread);
}

QString countText(qint64 count)
{
    return PersianNumberUtils::toPersianDigits(QString::number(count));
}

QString counterText(const std::optional<DashboardStats> &stats, qint64 DashboardStats::*field)
{
    // The pointer to member selects the counter, so one function serves any qint64 field of the
    // statistics.
    return stats ? QString::number((*stats).*field) : QString::fromUtf16(kPlaceholder);
}

QString depositsText(const std::optional<DashboardStats> &stats)
{
    return stats ? QString::number(stats->totalDeposits, 'f', 0) : QString::fromUtf16(kPlaceholder);
}

} // namespace admin::DashboardRules

/*
 * Shortens card amounts: statCardValue decides whether a text is an amount, and only then does
 * formatStatCurrency scale or round the number read from it.
 */
#include "admin/models/stat_value.h"

#include "admin/models/dashboard_rules.h"

#include <cmath>

namespace admin {

QString formatStatCurrency(double value)
{
    if (value >= 1000000)
        return QString::number(value / 1000000, 'f', 1) + QLatin1Char('M');
    if (value >= 1000)
        return QString::number(value / 1000, 'f', 1) + QLatin1Char('K');
    return QString::number(static_cast<qint64>(std::round(value)));
}

QString statCardValue(const QString &value, bool currency)
{
    // A figure not yet read stays the placeholder it is, never a 0.
    if (!currency || value == QString::fromUtf16(DashboardRules::kPlaceholder))
        return value;
    bool ok = false;
    const double number = value.trimmed().toDouble(&ok);
    return formatStatCurrency(ok && std::isfinite(number) ? number : 0.0);
}

} // namespace admin

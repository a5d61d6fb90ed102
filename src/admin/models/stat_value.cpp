#include "admin/models/stat_value.h"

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
    if (!currency)
        return value;
    bool ok = false;
    const double number = value.trimmed().toDouble(&ok);
    return formatStatCurrency(ok && std::isfinite(number) ? number : 0.0);
}

} // namespace admin

#include "admin/models/client_list_rules.h"

#include "admin/models/dashboard_rules.h"
#include "utils/persian_number_utils.h"

#include <cmath>

namespace admin::ClientListRules {

QString accountantLabel(const Accountant &a)
{
    if (a.shopName.isEmpty())
        return a.fullName;
    return a.fullName + QStringLiteral(" (") + a.shopName + QStringLiteral(")");
}

QString moreAccountantsHint(int accountantCount)
{
    return QStringLiteral("صرافان بیشتر... (") +
           QString::number(std::max(0, accountantCount - kAccountantChips)) + QStringLiteral(")");
}

const QList<SortChoice> &sortChoices()
{
    static const QList<SortChoice> choices = {
        {QStringLiteral("جدیدترین"), QStringLiteral("created_at")},
        {QStringLiteral("نام"), QStringLiteral("full_name")},
        {QStringLiteral("بیشترین تراکنش"), QStringLiteral("transaction_count")},
        {QStringLiteral("بالاترین موجودی"), QStringLiteral("balance")},
    };
    return choices;
}

TileValues tileValues(const std::optional<ClientStats> &stats)
{
    // Not read yet: a placeholder, never a zero that reads as "none".
    if (!stats) {
        const QString none = QString::fromUtf16(DashboardRules::kPlaceholder);
        return {none, none, none, none};
    }
    // Half away from zero, as a person rounds; a huge or broken figure shows as it reads. An
    // amount, in the Persian digits of the clients' balances beside it; the counts stay Latin.
    const double rounded = std::round(stats->totalBalance);
    const QString balance = PersianNumberUtils::toPersianDigits(
        std::isfinite(rounded) && std::fabs(rounded) < 9e15 ? QString::number(qint64(rounded))
                                                            : QString::number(rounded, 'f', 0));
    return {QString::number(stats->totalClients), QString::number(stats->activeClients),
            QString::number(stats->newClientsToday), balance};
}

} // namespace admin::ClientListRules

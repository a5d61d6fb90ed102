// A statement summary under the names tests give its figures ("total_deposits_afghani",
// "net_dollar", "total_commission_afghani"), so a case lists only the figures it is about.
#pragma once

#include "models/ledger_balance_rule.h"
#include "models/statement_summary.h"

#include <QVariantMap>

inline QVariantMap keyedSummary(const StatementSummary &summary)
{
    QVariantMap map{{QStringLiteral("total_commission_afghani"), summary.commissionAfghani}};
    for (int i = 0; i < int(LedgerBalanceRule::currencies().size()); ++i) {
        const QString suffix = LedgerBalanceRule::keySuffix(LedgerBalanceRule::currencies()[i]);
        map.insert(QStringLiteral("total_deposits_") + suffix, summary.deposits[i]);
        map.insert(QStringLiteral("total_withdrawals_") + suffix, summary.withdrawals[i]);
        map.insert(QStringLiteral("net_") + suffix, summary.net(i));
    }
    return map;
}

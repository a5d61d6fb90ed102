// One client's page as the accountant opens it: the client's rial and afghani sums and the
// newest rows of the current period, read once from the store's dashboard.
#pragma once

#include "models/client_transaction_row.h"

#include <QList>
#include <QVariantMap>

struct AccountantClientDashboard
{
    // Sent is what the client paid out (withdrawals), received what came in (deposits).
    double totalSentRial = 0;
    double totalSentAfghani = 0;
    double totalReceivedRial = 0;
    double totalReceivedAfghani = 0;
    double netRial = 0;
    double netAfghani = 0;
    // Newest first, read as the statement reads its rows.
    QList<ClientTransactionRow> recentTransactions;

    // Throws std::invalid_argument naming the key when "summary" is not a map, one of its six
    // figures is no amount (missing, null or another type: never taken as zero), or
    // "recent_transactions" is not a list of maps.
    static AccountantClientDashboard fromStoreMap(const QVariantMap &dashboard);

    bool operator==(const AccountantClientDashboard &) const = default;
};

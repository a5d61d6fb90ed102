/*
 * Reads the store's dashboard map into a typed value, first the six sums and then the recent rows.
 * The first value of the wrong shape throws with the name of its key, so a caller gets a complete
 * dashboard or none.
 */
#include "models/accountant_client_dashboard.h"

#include "models/ledger_amount.h"

#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString &key, const char *expected)
{
    throw std::invalid_argument("Client dashboard field \"" + key.toStdString() + "\" must be " +
                                expected);
}

double figure(const QVariantMap &summary, const char *key)
{
    const std::optional<double> amount = LedgerAmount::ofValue(summary.value(QLatin1String(key)));
    if (!amount)
        fail(QLatin1String(key), "an amount");
    return *amount;
}

} // namespace

AccountantClientDashboard AccountantClientDashboard::fromStoreMap(const QVariantMap &dashboard)
{
    const QVariant summaryValue = dashboard.value(QStringLiteral("summary"));
    // Checked before toMap(), which would turn another type into an empty map and put the blame on
    // the first missing figure instead of on "summary".
    if (summaryValue.typeId() != QMetaType::QVariantMap)
        fail(QStringLiteral("summary"), "a map");
    const QVariantMap summary = summaryValue.toMap();
    AccountantClientDashboard d;
    d.totalSentRial = figure(summary, "total_sent_rial");
    d.totalSentAfghani = figure(summary, "total_sent_afghani");
    d.totalReceivedRial = figure(summary, "total_received_rial");
    d.totalReceivedAfghani = figure(summary, "total_received_afghani");
    d.netRial = figure(summary, "net_rial");
    d.netAfghani = figure(summary, "net_afghani");

    const QVariant recent = dashboard.value(QStringLiteral("recent_transactions"));
    if (recent.typeId() != QMetaType::QVariantList)
        fail(QStringLiteral("recent_transactions"), "a list");
    // Rows keep the order of the store. An empty list is valid, while one entry that is not a map
    // rejects the whole dashboard.
    for (const QVariant &row : recent.toList()) {
        if (row.typeId() != QMetaType::QVariantMap)
            fail(QStringLiteral("recent_transactions"), "a list of maps");
        d.recentTransactions.append(ClientTransactionRow::fromStoreRow(row.toMap()));
    }
    return d;
}

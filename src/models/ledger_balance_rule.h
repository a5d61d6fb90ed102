// The ledger's balance rule, kept in one place so that every balance (the balance list, a
// client's summary and the statement document) counts the same rows with the same signs.
//
// A transaction counts for a client when it is live, not voided, confirmed and linked to the
// client through an active account period. For a currency X it adds to the client's deposits
// its receiver amount when the client receives in X outside an internal transfer, else its
// sender amount when the client deposits in X; it adds to the withdrawals its sender amount
// when the client withdraws in X. An internal transfer credits the receiving client through
// its receiver leg (a deposit whose sender is that client), never through the sender leg.
//
// SQL sums the amounts per client and per (received currency, own currency, own type), a few
// groups per client; addGroup() folds those groups into the per-currency totals. This keeps the
// statement to two sums a row instead of fourteen, which is most of its cost on large ledgers.
#pragma once

#include <QByteArrayView>

#include "models/currency.h"

#include <QString>
#include <QVariantMap>

#include <array>

namespace LedgerBalanceRule {

// The seven currencies in the order of the balance keys.
const std::array<Currency, 7> &currencies();

// "rial", "cheque_toman", ...: the suffix of "net_", "total_deposits_" and "total_withdrawals_".
QString keySuffix(Currency currency);

// Condition on transaction alias tx: live, not voided, confirmed.
QString countedCondition(const QString &tx);

// The grouped columns for transaction alias tx and the client given by the SQL expression
// client: "in_currency", "own_currency", "own_type", "received" and "sent". Group by the
// client and the first three (groupBy()).
QString groupColumns(const QString &tx, const QString &client);
// The same five columns for one link row, ungrouped: the sums are then the caller's. The rule
// is additive, so adding every row gives what adding its groups gives.
QString rowColumns(const QString &tx, const QString &client);
// "in_currency, own_currency, own_type"
QString groupBy();

// One client's deposits and withdrawals per currency (index of currencies()).
struct Totals
{
    std::array<double, 7> deposits{};
    std::array<double, 7> withdrawals{};

    // Adds one group row of groupColumns().
    void addGroup(const QVariantMap &group);
    // The same from the row's five values, in the order of groupColumns().
    void addGroup(const QVariant &inCurrency, const QVariant &ownCurrency, const QVariant &ownType,
                  const QVariant &received, const QVariant &sent);
    // One row of rowColumns() read straight from the statement: the currencies and the type
    // as stored text (empty for NULL), the amounts as reals.
    void addRow(QByteArrayView inCurrency, QByteArrayView ownCurrency, QByteArrayView ownType,
                double received, double sent);
    // A maintained total of one currency, by its stored name (unknown names count nowhere).
    void addTotals(QByteArrayView currency, double depositAmount, double withdrawalAmount);
    double net(int index) const { return deposits[index] - withdrawals[index]; }

private:
    void add(int received, int own, QByteArrayView ownType, double receivedAmount,
             double sentAmount);
};

} // namespace LedgerBalanceRule

// The ledger's balance rule as SQL, kept in one place so that every balance (the balance list,
// a client's summary, reports) counts the same rows with the same signs.
//
// A transaction counts for a client when it is live, not voided, confirmed and linked to the
// client through an active account period. For a currency X it adds to the client's deposits
// its receiver amount when the client receives in X outside an internal transfer, else its
// sender amount when the client deposits in X; it adds to the withdrawals its sender amount
// when the client withdraws in X. An internal transfer credits the receiving client through
// its receiver leg (a deposit whose sender is that client), never through the sender leg.
//
// The expressions take SQL aliases and parameter names from the calling code only; no outside
// text is ever spliced in.
#pragma once

#include "models/currency.h"

#include <QString>

namespace LedgerBalanceRule {

// The seven currencies in the order of the balance keys.
const std::array<Currency, 7> &currencies();

// "rial", "cheque_toman", ...: the suffix of "net_", "total_deposits_" and "total_withdrawals_".
QString keySuffix(Currency currency);

// Condition on transaction alias tx: live, not voided, confirmed.
QString countedCondition(const QString &tx);

// The amount a row of alias tx adds to the deposits, or withdrawals, of the client given by
// the SQL expression client, in the currency.
QString depositExpression(const QString &tx, const QString &client, Currency currency);
QString withdrawalExpression(const QString &tx, const QString &client, Currency currency);

} // namespace LedgerBalanceRule

// The safe (cash box) of a workspace: its default account, the automatic entries that follow
// each transaction, and the confirmed balance per currency. The automatic entries of a
// transaction are derived from its current row alone (deterministic ids "tx:<id>:cash" and
// "tx:<id>:commission"), so every device derives the same entries; they are never written to
// the outbox. Runs inside the caller's transaction on the database thread.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

class Db;

class SafeLedgerService
{
public:
    // "safe:" + workspace id.
    static QString defaultSafeId(const QString &wsId);
    static QString transactionCashEntryId(const QString &txId);
    static QString transactionCommissionEntryId(const QString &txId);

    // Inserts the default safe account unless it exists (an existing one is never changed).
    static void ensureDefaultAccount(Db &transaction, const QString &at, const QString &wsId);

    // Brings the cash and commission entries of a transaction row (its full row map) in line
    // with it: created, re-written with a raised revision, voided or revived. Throws
    // std::invalid_argument("Transaction must contain tx_id.") for a row without an id.
    static void reconcileTransaction(Db &transaction, const QVariantMap &row, const QString &wsId);

    // What a transaction moves through the safe: a safe withdrawal pays out in the receiving
    // currency when a receiver amount is given, everything else moves the sender amount.
    static double transactionCashAmount(const QVariantMap &row);
    static QString transactionCashCurrency(const QVariantMap &row);

    // Confirmed balance per currency: all seven wire names as keys (0 when no entry), reals.
    static QVariantMap balancesInDatabase(Db &db, const QString &wsId);
};

// A client's account periods: every client points to a current period, and every transaction
// is linked to the current period of each client it touches (the sender as "Primary", a
// different receiving client as "Counterparty"). Ids are deterministic
// ("period:<client>:initial", "assoc:<tx>:<client>:<role>"), so relinking changes nothing.
// Runs inside the caller's transaction on the database thread.
#pragma once

#include <QString>
#include <QVariantMap>

class Db;

class ClientAccountPeriodService
{
public:
    // Makes sure the client points to a current period and that the period row exists.
    static void ensureClientPeriod(Db &transaction, const QString &clientId, const QString &at,
                                   const QString &wsId);
    // Links a transaction row to the current period of its sender and, unless it is a leg of an
    // internal transfer or its own sender, of its receiving client.
    static void associateTransaction(Db &transaction, const QVariantMap &row, const QString &wsId);
};

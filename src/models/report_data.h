// The totals of one report period as the store's report map carries them. The report
// screen computes the other currencies and the commission from the transaction list.
#pragma once

#include "models/transaction.h"

#include <QList>
#include <QVariantMap>

struct ReportData
{
    double totalDepositAfghani = 0;
    double totalWithdrawalAfghani = 0;
    double totalDepositRial = 0;
    double totalWithdrawalRial = 0;
    double totalDepositChequeToman = 0;
    double totalWithdrawalChequeToman = 0;
    qint64 totalTransactions = 0;
    qint64 pendingTransactions = 0;
    QList<Transaction> transactions;

    // Throws std::invalid_argument on a non-numeric total, a non-integer count, or a
    // "transactions" value that is not a list of transaction maps.
    static ReportData fromApiResponse(const QVariantMap &json);
};

// The totals of one report period as the store's report map carries them: every currency's
// confirmed deposits and withdrawals, the commission and the counts, over every row of the
// period, whether or not the map carries all the rows.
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
    double totalDepositKaldar = 0;
    double totalWithdrawalKaldar = 0;
    double totalDepositDollar = 0;
    double totalWithdrawalDollar = 0;
    double totalDepositEuro = 0;
    double totalWithdrawalEuro = 0;
    double totalDepositLira = 0;
    double totalWithdrawalLira = 0;
    // Confirmed kaldar, dollar, euro and lira rows whose type is neither exactly "Deposit" nor
    // "Withdrawal": the report screen counts them as withdrawals, as the transaction model
    // reads such a type.
    double totalOtherTypeKaldar = 0;
    double totalOtherTypeDollar = 0;
    double totalOtherTypeEuro = 0;
    double totalOtherTypeLira = 0;
    double totalCommissionAfghani = 0;
    qint64 totalTransactions = 0;
    qint64 pendingTransactions = 0;
    // The newest rows of the period; all of them unless transactionsComplete is false.
    QList<Transaction> transactions;
    bool transactionsComplete = true;

    // Throws std::invalid_argument on a non-numeric total, a non-integer count, or a
    // "transactions" value that is not a list of transaction maps.
    static ReportData fromApiResponse(const QVariantMap &json);
};

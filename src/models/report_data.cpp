/*
 * Builds one report from the store's map, reading amounts through total() and counts through
 * count(). A missing or null figure becomes 0, while one of the wrong kind reaches fail(), whose
 * exception abandons the half-built report, so a caller gets a whole ReportData or none. The rows
 * come last, each read by Transaction::fromJson(); the totals are taken as sent and never summed
 * from those rows.
 */
#include "models/report_data.h"

#include "utils/value_readers.h"

#include <stdexcept>

using ValueReaders::isNull;

namespace {

[[noreturn]] void fail(const QString &key, const char *expected)
{
    throw std::invalid_argument("Report field \"" + key.toStdString() + "\" must be " + expected);
}

double total(const QVariantMap &json, const char *key)
{
    const QVariant v = json.value(QLatin1String(key));
    if (isNull(v))
        return 0;
    if (!ValueReaders::isNumber(v))
        fail(QLatin1String(key), "a number");
    return v.toDouble();
}

qint64 count(const QVariantMap &json, const char *key)
{
    const QVariant v = json.value(QLatin1String(key));
    if (isNull(v))
        return 0;
    // Stricter than total(): the value must pass isInteger(), and nothing is rounded to make it
    // fit.
    if (!ValueReaders::isInteger(v))
        fail(QLatin1String(key), "an integer");
    return v.toLongLong();
}

} // namespace

ReportData ReportData::fromApiResponse(const QVariantMap &json)
{
    ReportData r;
    r.totalDepositAfghani = total(json, "total_deposit_afghani");
    r.totalWithdrawalAfghani = total(json, "total_withdrawal_afghani");
    r.totalDepositRial = total(json, "total_deposit_rial");
    r.totalWithdrawalRial = total(json, "total_withdrawal_rial");
    r.totalDepositChequeToman = total(json, "total_deposit_cheque_toman");
    r.totalWithdrawalChequeToman = total(json, "total_withdrawal_cheque_toman");
    r.totalDepositKaldar = total(json, "total_deposit_kaldar");
    r.totalWithdrawalKaldar = total(json, "total_withdrawal_kaldar");
    r.totalDepositDollar = total(json, "total_deposit_dollar");
    r.totalWithdrawalDollar = total(json, "total_withdrawal_dollar");
    r.totalDepositEuro = total(json, "total_deposit_euro");
    r.totalWithdrawalEuro = total(json, "total_withdrawal_euro");
    r.totalDepositLira = total(json, "total_deposit_lira");
    r.totalWithdrawalLira = total(json, "total_withdrawal_lira");
    r.totalOtherTypeKaldar = total(json, "total_other_type_kaldar");
    r.totalOtherTypeDollar = total(json, "total_other_type_dollar");
    r.totalOtherTypeEuro = total(json, "total_other_type_euro");
    r.totalOtherTypeLira = total(json, "total_other_type_lira");
    r.totalCommissionAfghani = total(json, "total_commission_afghani");
    r.totalTransactions = count(json, "total_transactions");
    r.pendingTransactions = count(json, "pending_transactions");

    const QVariant complete = json.value(QStringLiteral("transactions_complete"));
    // A map without the flag counts as complete; only a present value that converts to false marks
    // the rows as a part of the period.
    r.transactionsComplete = isNull(complete) || complete.toBool();
    const QVariant list = json.value(QStringLiteral("transactions"));
    // An absent or null list is no error and leaves the report without rows.
    if (!isNull(list)) {
        // toList() can give an empty list for a value of another type, so without this check a
        // malformed map could pass as a period with no rows.
        if (list.typeId() != QMetaType::QVariantList)
            fail(QStringLiteral("transactions"), "a list");
        for (const QVariant &item : list.toList()) {
            // One item of another kind fails the whole report; skipping it would shorten the list
            // while transactionsComplete could still be true.
            if (item.typeId() != QMetaType::QVariantMap)
                fail(QStringLiteral("transactions"), "a list of maps");
            r.transactions.append(Transaction::fromJson(item.toMap()));
        }
    }
    return r;
}

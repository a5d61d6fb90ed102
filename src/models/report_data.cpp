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
    // The other totals are checked but not kept: the screen derives them itself.
    for (const char *key :
         {"total_deposit_kaldar", "total_withdrawal_kaldar", "total_deposit_dollar",
          "total_withdrawal_dollar", "total_deposit_euro", "total_withdrawal_euro",
          "total_deposit_lira", "total_withdrawal_lira", "total_commission_afghani"})
        total(json, key);
    r.totalTransactions = count(json, "total_transactions");
    r.pendingTransactions = count(json, "pending_transactions");

    const QVariant list = json.value(QStringLiteral("transactions"));
    if (!isNull(list)) {
        if (list.typeId() != QMetaType::QVariantList)
            fail(QStringLiteral("transactions"), "a list");
        for (const QVariant &item : list.toList()) {
            if (item.typeId() != QMetaType::QVariantMap)
                fail(QStringLiteral("transactions"), "a list of maps");
            r.transactions.append(Transaction::fromJson(item.toMap()));
        }
    }
    return r;
}

/*
 * Turns one client's balance summary into a row of numbers: each currency's key is looked up, read
 * leniently as an amount and stored at that currency's enum value.
 */
#include "models/client_balance_row.h"

#include "utils/persian_number_utils.h"
#include "utils/value_readers.h"

#include <cmath>

double ClientBalanceRow::receiptAmount(const QVariant &value)
{
    if (ValueReaders::isNumber(value))
        return value.toDouble();
    QString text = ValueReaders::textOrNothing(value).value_or(QString());
    text = PersianNumberUtils::convertToEnglishDigits(text);
    text.remove(QLatin1Char(','));
    text.remove(QChar(0x066C));
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    // A text such as "inf" can parse with ok set, so the finite test makes it 0 too.
    return ok && std::isfinite(d) ? d : 0;
}

ClientBalanceRow ClientBalanceRow::fromSummary(const QString &clientId, const QVariantMap &summary)
{
    ClientBalanceRow row;
    row.clientId = clientId;
    for (Currency currency : enumValues<Currency>())
        row.nets[std::size_t(currency)] = receiptAmount(summary.value(currencyBalanceKey(currency)));
    return row;
}

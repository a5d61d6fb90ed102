#include "models/client_balance_row.h"

#include "utils/persian_number_utils.h"
#include "utils/value_readers.h"

namespace {

// A net as the receipts read it: a number as it is; anything else as text with Persian digits
// made ASCII and every "," and "٬" dropped, parsed as a real; nothing or no number gives 0.
double receiptNet(const QVariant &value)
{
    if (ValueReaders::isNumber(value))
        return value.toDouble();
    QString text = ValueReaders::textOrNothing(value).value_or(QString());
    text = PersianNumberUtils::convertToEnglishDigits(text);
    text.remove(QLatin1Char(','));
    text.remove(QChar(0x066C));
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    return ok ? d : 0;
}

} // namespace

ClientBalanceRow ClientBalanceRow::fromSummary(const QString &clientId, const QVariantMap &summary)
{
    ClientBalanceRow row;
    row.clientId = clientId;
    for (Currency currency : enumValues<Currency>())
        row.nets[std::size_t(currency)] = receiptNet(summary.value(currencyBalanceKey(currency)));
    return row;
}

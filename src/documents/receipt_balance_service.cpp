#include "documents/receipt_balance_service.h"

#include "utils/persian_number_utils.h"
#include "utils/value_readers.h"

#include <cmath>

namespace {

struct ReceiptCurrency
{
    const char *key;
    const char16_t *label;
    bool printedWhenZero;
};

const ReceiptCurrency kCurrencies[] = {
    {"net_rial", u"تومان بانکی", true}, {"net_cheque_toman", u"تومان چک", false},
    {"net_afghani", u"افغانی", true},   {"net_kaldar", u"کلدار", false},
    {"net_dollar", u"دالر", false},     {"net_euro", u"یورو", false},
    {"net_lira", u"لیر", false},
};

double toDouble(const QVariant &value)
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

QList<ReceiptBalanceLine> ReceiptBalanceService::linesFor(const QVariantMap &summary)
{
    QList<ReceiptBalanceLine> lines;
    for (const ReceiptCurrency &c : kCurrencies) {
        const double balance = toDouble(summary.value(QLatin1String(c.key)));
        if (balance == 0 && !c.printedWhenZero)
            continue;
        const QString amount = balance >= 0
                                   ? PersianNumberUtils::formatNumber(balance)
                                   : QStringLiteral("\u202A-") +
                                         PersianNumberUtils::formatNumber(std::fabs(balance)) +
                                         QStringLiteral("\u202C");
        lines.append({amount + QStringLiteral("  ") + QString::fromUtf16(c.label), balance > 0,
                      balance == 0});
    }
    return lines;
}

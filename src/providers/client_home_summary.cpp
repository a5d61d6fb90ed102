#include "providers/client_home_summary.h"

#include "documents/client_statement.h"
#include "utils/amount_in_words.h"
#include "utils/persian_number_utils.h"
#include "utils/transaction_display_text.h"
#include "utils/value_readers.h"

#include <QRegularExpression>

#include <array>
#include <cmath>
#include <utility>

namespace ClientHomeSummary {

namespace {

using ValueReaders::isNull;
using ValueReaders::isNumber;

// Absent, texts and numbers unchanged; anything else its text form.
QVariant normalised(const QVariant &value)
{
    if (isNull(value) || value.typeId() == QMetaType::QString || isNumber(value))
        return value;
    return value.toString();
}

QString text(const QVariant &value)
{
    return isNull(value) ? QString() : value.toString();
}

QString rowCurrency(const QVariant &value, const QString &unknown)
{
    const QString label = ClientStatement::currencyLabel(value);
    if (!label.isEmpty())
        return label;
    // A code we do not know is shown as received rather than as a currency it is not.
    const QString code = text(value).trimmed();
    return code.isEmpty() ? unknown : code;
}

bool english(const QString &localeName)
{
    return localeName.section(QLatin1Char('_'), 0, 0).toLower() == QLatin1String("en");
}

// A figure to format: numbers as they are; texts parsed; else 0.
double summaryAmount(const QVariant &value)
{
    if (isNumber(value))
        return value.toDouble();
    bool ok = false;
    const double parsed = text(value).trimmed().toDouble(&ok);
    return ok ? parsed : 0;
}

} // namespace

const QStringList &suffixes()
{
    static const QStringList list{QStringLiteral("rial"),   QStringLiteral("cheque_toman"),
                                  QStringLiteral("afghani"), QStringLiteral("kaldar"),
                                  QStringLiteral("dollar"),  QStringLiteral("euro"),
                                  QStringLiteral("lira")};
    return list;
}

const QStringList &wireNames()
{
    static const QStringList list{QStringLiteral("Rial"),   QStringLiteral("ChequeToman"),
                                  QStringLiteral("Afghani"), QStringLiteral("Kaldar"),
                                  QStringLiteral("Dollar"),  QStringLiteral("Euro"),
                                  QStringLiteral("Lira")};
    return list;
}

double parseAmount(const QVariant &value)
{
    if (isNull(value))
        return 0;
    if (isNumber(value))
        return value.toDouble();
    if (value.typeId() != QMetaType::QString)
        return 0;
    static const QRegularExpression decimal(
        QStringLiteral("\\A(?:\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*)\\z"));
    const QString t = value.toString();
    if (!decimal.match(t).hasMatch())
        return 0;
    const double parsed = t.trimmed().toDouble();
    return std::isfinite(parsed) ? parsed : 0;
}

bool sameIdentity(const QVariant &a, const QVariant &b)
{
    if (isNull(a) || isNull(b))
        return false;
    const bool aText = a.typeId() == QMetaType::QString;
    const bool bText = b.typeId() == QMetaType::QString;
    if (aText || bText)
        return aText && bText && a.toString() == b.toString();
    return isNumber(a) && isNumber(b) && a.toDouble() == b.toDouble();
}

QList<StatementRow> formatRows(const std::optional<QVariantList> &transactions,
                               const QVariant &clientId, const QString &localeName,
                               const QString &unknown)
{
    QList<StatementRow> rows;
    if (!transactions)
        return rows;
    rows.reserve(transactions->size());
    for (const QVariant &item : *transactions) {
        const QVariantMap given = item.toMap();
        const auto field = [&given](const char *key) {
            return normalised(given.value(QLatin1String(key)));
        };
        const auto optionalText = [&field](const char *key) -> std::optional<QString> {
            const QVariant value = field(key);
            return isNull(value) ? std::nullopt : std::optional<QString>(value.toString());
        };
        StatementRow row;
        row.isSent = sameIdentity(field("sender_id"), clientId);
        row.isReceiver = sameIdentity(field("receiver_id"), clientId);
        const QVariant typeValue = field("type");
        const QString type = text(typeValue).toLower();
        if (!isNull(typeValue))
            row.rawType = type;
        const QVariant status = field("status");
        row.confirmed = !isNull(status) && status.toString() == QLatin1String("Confirmed");
        row.type = QStringLiteral("نامشخص");
        if (row.isReceiver || (row.isSent && type == QLatin1String("deposit")))
            row.type = QStringLiteral("رسید");
        else if (row.isSent && type == QLatin1String("withdrawal"))
            row.type = QStringLiteral("برد");
        const QString custom = text(field("custom_receiver_name"));
        const QVariant receiverName = field("receiver_name");
        const QVariant senderName = field("sender_name");
        const QVariant id = field("id");
        const QVariant receiverAmount = field("receiver_amount");

        row.id = isNull(id) ? QStringLiteral("unknown") : id.toString();
        row.rawDate = text(field("date_time"));
        row.date = ClientStatement::solarDateOf(row.rawDate).value_or(unknown);
        row.amount = parseAmount(row.isSent ? field("sender_amount") : receiverAmount);
        row.currency = rowCurrency(row.isSent ? field("sender_currency") : field("receiver_currency"),
                                   unknown);
        row.senderName = isNull(senderName) ? QStringLiteral("نامشخص") : senderName.toString();
        row.receiverName = !custom.isEmpty()      ? localizedTransactionParty(custom, localeName)
                           : isNull(receiverName) ? QStringLiteral("نامشخص")
                                                  : receiverName.toString();
        // A transfer from another client arrives as its receiving leg: a deposit kept with this
        // client as the leg's sender and the paying client as its receiver (only a transfer
        // gives a deposit a receiving client). Its note says "from the payer to this client";
        // the two sides are shown the same way round.
        if (row.isSent && !row.isReceiver && type == QLatin1String("deposit") &&
            !isNull(field("receiver_id")))
            std::swap(row.senderName, row.receiverName);
        row.note = text(field("note"));
        row.senderAmount = parseAmount(field("sender_amount"));
        row.senderCurrency = optionalText("sender_currency");
        // Only a transaction with a received amount has one to show: a zero on every card
        // stated an amount nobody received.
        if (!isNull(receiverAmount))
            row.receiverAmount = parseAmount(receiverAmount);
        row.receiverCurrency = optionalText("receiver_currency");
        row.receiverPhoneNumber = optionalText("receiver_phone_number");
        row.commissionAmount = parseAmount(field("commission_amount"));
        rows.append(row);
    }
    return rows;
}

QList<StatementRow> pendingRows(const QList<StatementRow> &rows)
{
    return ClientStatement::pendingRows(rows);
}

StatementSummary summarize(const QList<StatementRow> &rows)
{
    // The rows keep what the records said: who sent and received, the type, the currencies'
    // wire names and the parsed amounts.
    StatementSummary summary;
    const auto indexOf = [](const std::optional<QString> &wire) {
        return wire ? int(wireNames().indexOf(*wire)) : -1;
    };
    for (const StatementRow &row : rows) {
        if (!row.confirmed)
            continue;
        const QString type = row.rawType.value_or(QString());
        const int senderCurrency = indexOf(row.senderCurrency);
        const int receiverCurrency = indexOf(row.receiverCurrency);
        if (row.isReceiver) {
            if (receiverCurrency >= 0)
                summary.deposits[receiverCurrency] += row.receiverAmount.value_or(0);
        } else if (row.isSent && type == QLatin1String("deposit") && senderCurrency >= 0) {
            summary.deposits[senderCurrency] += row.senderAmount;
        }
        if (row.isSent && type == QLatin1String("withdrawal") && senderCurrency >= 0)
            summary.withdrawals[senderCurrency] += row.senderAmount;
    }
    return summary;
}

QString formatCurrency(const QVariant &value, const QString &localeName)
{
    if (isNull(value))
        return QStringLiteral("0");
    QString t = value.toString();
    if (!t.contains(QLatin1Char(','))) {
        bool ok = false;
        double number = isNumber(value)
                            ? value.toDouble()
                            : PersianNumberUtils::convertToEnglishDigits(t).trimmed().toDouble(&ok);
        if (!isNumber(value) && !ok)
            number = 0;
        if (!std::isfinite(number))
            number = 0;
        const qint64 whole = AmountInWords::roundedWhole(number);
        const QString digits = QString::number(whole < 0 ? -whole : whole);
        QString grouped;
        for (int i = 0; i < digits.size(); ++i) {
            if (i > 0 && (digits.size() - i) % 3 == 0)
                grouped += QLatin1Char(',');
            grouped += digits.at(i);
        }
        t = whole < 0 ? QLatin1Char('-') + grouped : grouped;
    }
    return english(localeName) ? t : PersianNumberUtils::toPersianDigits(t);
}

QString formatNet(const QVariant &value, const QString &localeName)
{
    QString t = formatCurrency(value, localeName);
    const double v = summaryAmount(value);
    if (v < 0 || std::isnan(v)) {
        t.remove(QLatin1Char('-'));
        t += QLatin1Char('-');
    }
    return t;
}

} // namespace ClientHomeSummary

#include "providers/client_home_summary.h"

#include "documents/client_statement.h"
#include "utils/amount_in_words.h"
#include "utils/persian_number_utils.h"
#include "utils/transaction_display_text.h"
#include "utils/value_readers.h"

#include <QColor>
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

int currencyIndex(const QVariant &value)
{
    return value.typeId() == QMetaType::QString ? int(wireNames().indexOf(value.toString())) : -1;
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

const QStringList &summaryKeys()
{
    static const QStringList keys = [] {
        QStringList list;
        for (const char *prefix : {"total_deposits_", "total_withdrawals_", "net_"}) {
            for (const QString &s : suffixes())
                list << QLatin1String(prefix) + s;
        }
        return list;
    }();
    return keys;
}

const QStringList &rowKeys()
{
    static const QStringList keys{
        QStringLiteral("id"),
        QStringLiteral("date"),
        QStringLiteral("type"),
        QStringLiteral("amount"),
        QStringLiteral("currency"),
        QStringLiteral("status"),
        QStringLiteral("sender_name"),
        QStringLiteral("receiver_name"),
        QStringLiteral("status_color"),
        QStringLiteral("note"),
        QStringLiteral("raw_date"),
        QStringLiteral("raw_type"),
        QStringLiteral("is_sent"),
        QStringLiteral("is_receiver"),
        QStringLiteral("sender_amount"),
        QStringLiteral("sender_currency"),
        QStringLiteral("receiver_amount"),
        QStringLiteral("receiver_currency"),
        QStringLiteral("receiver_phone_number"),
        QStringLiteral("commission_amount"),
    };
    return keys;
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

QVariantMap zeroSummary()
{
    QVariantMap s;
    for (const QString &key : summaryKeys())
        s.insert(key, 0.0);
    return s;
}

QVariantMap summarize(const std::optional<QVariantList> &transactions, const QVariant &clientId)
{
    if (!transactions)
        return zeroSummary();
    std::array<double, 7> deposits{};
    std::array<double, 7> withdrawals{};
    for (const QVariant &item : *transactions) {
        const QVariantMap record = item.toMap();
        if (normalised(record.value(QStringLiteral("status"))) != QVariant(QStringLiteral("Confirmed")))
            continue;
        const bool receiver = sameIdentity(normalised(record.value(QStringLiteral("receiver_id"))), clientId);
        const bool sender = sameIdentity(normalised(record.value(QStringLiteral("sender_id"))), clientId);
        const QString type = text(normalised(record.value(QStringLiteral("type")))).toLower();
        const int senderCurrency = currencyIndex(normalised(record.value(QStringLiteral("sender_currency"))));
        const int receiverCurrency =
            currencyIndex(normalised(record.value(QStringLiteral("receiver_currency"))));
        const double sent = parseAmount(normalised(record.value(QStringLiteral("sender_amount"))));
        const double received =
            parseAmount(normalised(record.value(QStringLiteral("receiver_amount"))));
        if (receiver) {
            if (receiverCurrency >= 0)
                deposits[receiverCurrency] += received;
        } else if (sender && type == QLatin1String("deposit") && senderCurrency >= 0) {
            deposits[senderCurrency] += sent;
        }
        if (sender && type == QLatin1String("withdrawal") && senderCurrency >= 0)
            withdrawals[senderCurrency] += sent;
    }
    QVariantMap s;
    for (int i = 0; i < 7; ++i) {
        s.insert(QStringLiteral("total_deposits_") + suffixes()[i], deposits[i]);
        s.insert(QStringLiteral("total_withdrawals_") + suffixes()[i], withdrawals[i]);
        s.insert(QStringLiteral("net_") + suffixes()[i], deposits[i] - withdrawals[i]);
    }
    return s;
}

QList<QVariantMap> formatRows(const std::optional<QVariantList> &transactions,
                              const QVariant &clientId, const QString &localeName,
                              const QString &unknown)
{
    QList<QVariantMap> rows;
    if (!transactions)
        return rows;
    rows.reserve(transactions->size());
    for (const QVariant &item : *transactions) {
        QVariantMap record;
        const QVariantMap given = item.toMap();
        for (auto it = given.cbegin(); it != given.cend(); ++it)
            record.insert(it.key(), normalised(it.value()));
        const bool sender = sameIdentity(record.value(QStringLiteral("sender_id")), clientId);
        const bool receiver = sameIdentity(record.value(QStringLiteral("receiver_id")), clientId);
        const QVariant typeValue = record.value(QStringLiteral("type"));
        const QString type = text(typeValue).toLower();
        const QVariant status = record.value(QStringLiteral("status"));
        const bool confirmed = !isNull(status) && status.toString() == QLatin1String("Confirmed");
        QString typeLabel = QStringLiteral("نامشخص");
        if (receiver || (sender && type == QLatin1String("deposit")))
            typeLabel = QStringLiteral("رسید");
        else if (sender && type == QLatin1String("withdrawal"))
            typeLabel = QStringLiteral("برد");
        const QString custom = text(record.value(QStringLiteral("custom_receiver_name")));
        const QVariant receiverName = record.value(QStringLiteral("receiver_name"));
        const QVariant senderName = record.value(QStringLiteral("sender_name"));
        const QString rawDate = text(record.value(QStringLiteral("date_time")));
        const QVariant id = record.value(QStringLiteral("id"));

        QVariantMap row;
        row.insert(QStringLiteral("id"), isNull(id) ? QVariant(QStringLiteral("unknown")) : id);
        row.insert(QStringLiteral("date"), ClientStatement::solarDateOf(rawDate).value_or(unknown));
        row.insert(QStringLiteral("type"), typeLabel);
        row.insert(QStringLiteral("amount"),
                   parseAmount(record.value(sender ? QStringLiteral("sender_amount")
                                                   : QStringLiteral("receiver_amount"))));
        row.insert(QStringLiteral("currency"),
                   rowCurrency(record.value(sender ? QStringLiteral("sender_currency")
                                                   : QStringLiteral("receiver_currency")),
                               unknown));
        row.insert(QStringLiteral("status"),
                   confirmed ? ClientStatement::confirmedText() : ClientStatement::pendingText());
        QString senderText = isNull(senderName) ? QStringLiteral("نامشخص") : senderName.toString();
        QString receiverText = !custom.isEmpty()      ? localizedTransactionParty(custom, localeName)
                               : isNull(receiverName) ? QStringLiteral("نامشخص")
                                                      : receiverName.toString();
        // A transfer from another client arrives as its receiving leg: a deposit kept with this
        // client as the leg's sender and the paying client as its receiver (only a transfer
        // gives a deposit a receiving client). Its note says "from the payer to this client";
        // the two sides are shown the same way round.
        if (sender && !receiver && type == QLatin1String("deposit") &&
            !isNull(record.value(QStringLiteral("receiver_id"))))
            std::swap(senderText, receiverText);
        row.insert(QStringLiteral("sender_name"), senderText);
        row.insert(QStringLiteral("receiver_name"), receiverText);
        row.insert(QStringLiteral("status_color"),
                   confirmed ? QColor::fromRgba(0xFF4CAF50) : QColor::fromRgba(0xFFFF9800));
        row.insert(QStringLiteral("note"), text(record.value(QStringLiteral("note"))));
        row.insert(QStringLiteral("raw_date"), rawDate);
        row.insert(QStringLiteral("raw_type"), isNull(typeValue) ? QVariant() : QVariant(type));
        row.insert(QStringLiteral("is_sent"), sender);
        row.insert(QStringLiteral("is_receiver"), receiver);
        row.insert(QStringLiteral("sender_amount"),
                   parseAmount(record.value(QStringLiteral("sender_amount"))));
        row.insert(QStringLiteral("sender_currency"), record.value(QStringLiteral("sender_currency")));
        // Only a transaction with a received amount has one to show: a zero on every card
        // stated an amount nobody received.
        row.insert(QStringLiteral("receiver_amount"),
                   isNull(record.value(QStringLiteral("receiver_amount")))
                       ? QVariant()
                       : QVariant(parseAmount(record.value(QStringLiteral("receiver_amount")))));
        row.insert(QStringLiteral("receiver_currency"),
                   record.value(QStringLiteral("receiver_currency")));
        row.insert(QStringLiteral("receiver_phone_number"),
                   record.value(QStringLiteral("receiver_phone_number")));
        row.insert(QStringLiteral("commission_amount"),
                   parseAmount(record.value(QStringLiteral("commission_amount"))));
        rows.append(row);
    }
    return rows;
}

QList<QVariantMap> pendingRows(const QList<QVariantMap> &rows)
{
    return ClientStatement::pendingRows(rows);
}

double summaryAmount(const QVariant &value)
{
    if (isNumber(value))
        return value.toDouble();
    bool ok = false;
    const double parsed = text(value).trimmed().toDouble(&ok);
    return ok ? parsed : 0;
}

bool hasActivity(const QVariantMap &summary, const QString &suffix)
{
    for (const char *prefix : {"total_deposits_", "total_withdrawals_", "net_"}) {
        const double v = summaryAmount(summary.value(QLatin1String(prefix) + suffix));
        if (v != 0 || std::isnan(v))
            return true;
    }
    return false;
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

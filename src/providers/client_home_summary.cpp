/*
 * Turns a client's transaction records into display rows, adds the confirmed rows up per currency
 * and formats the resulting figures. formatRows() decides which side of a record the client is on
 * and keeps the raw type, currencies and amounts beside the display texts; summarize() works from
 * those raw fields, so translated labels never affect the totals. The position of a currency in
 * wireNames() is its slot in the summary. The functions keep no state between calls apart from the
 * two constant lists.
 */
#include "providers/client_home_summary.h"

#include "documents/client_statement.h"
#include "utils/amount_in_words.h"
#include "utils/persian_number_utils.h"
#include "utils/transaction_display_text.h"
#include "utils/value_readers.h"

#include <cmath>
#include <utility>

namespace ClientHomeSummary {

namespace {

using ValueReaders::isNull;
using ValueReaders::isNumber;

QString text(const QVariant &value)
{
    return isNull(value) ? QString() : value.toString();
}

QString rowCurrency(const std::optional<QString> &wire, const QString &unknown)
{
    if (!wire)
        return unknown;
    const QString label = ClientStatement::currencyLabel(*wire);
    if (!label.isEmpty())
        return label;
    // A code we do not know is shown as received rather than as a currency it is not.
    const QString code = wire->trimmed();
    // A code made of blanks counts as missing, while " XYZ " is shown as "XYZ".
    return code.isEmpty() ? unknown : code;
}

bool english(const QString &localeName)
{
    // Compares the part before the first underscore without regard to case, so "en_US" and "EN"
    // are both English.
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
    // Same order as suffixes(): index 1 is cheque_toman there and ChequeToman here. summarize()
    // uses the index as the slot in its totals, so reordering one list alone would show sums under
    // another currency.
    static const QStringList list{QStringLiteral("Rial"),   QStringLiteral("ChequeToman"),
                                  QStringLiteral("Afghani"), QStringLiteral("Kaldar"),
                                  QStringLiteral("Dollar"),  QStringLiteral("Euro"),
                                  QStringLiteral("Lira")};
    return list;
}

QList<StatementRow> formatRows(const std::optional<QList<ClientPortalTransaction>> &transactions,
                               const PortalId &clientId, const QString &localeName,
                               const QString &unknown)
{
    QList<StatementRow> rows;
    if (!transactions)
        return rows;
    rows.reserve(transactions->size());
    for (const ClientPortalTransaction &given : *transactions) {
        StatementRow row;
        // Both flags are true when the client stands on both sides of a record; the steps below
        // settle which side wins for each field.
        row.isSent = given.senderId.matches(clientId);
        row.isReceiver = given.receiverId.matches(clientId);
        // Lowercased once, so "Deposit" and "deposit" are treated alike here and in summarize(). A
        // missing type leaves rawType unset and matches neither kind.
        const QString type = given.type.value_or(QString()).toLower();
        if (given.type)
            row.rawType = type;
        row.confirmed = given.status == QLatin1String("Confirmed");
        row.type = QStringLiteral("نامشخص");
        // Being the receiver decides first, whatever the type; a sender's deposit also counts as
        // received. A sent record of another type keeps the unknown label set above.
        if (row.isReceiver || (row.isSent && type == QLatin1String("deposit")))
            row.type = QStringLiteral("رسید");
        else if (row.isSent && type == QLatin1String("withdrawal"))
            row.type = QStringLiteral("برد");

        row.id = given.id.value_or(QStringLiteral("unknown"));
        row.rawDate = given.dateTime;
        row.date = ClientStatement::solarDateOf(row.rawDate).value_or(unknown);
        // The sending side wins for amount and currency, so the two stay a pair. For 500 Afghani
        // sent and 7 Dollar received, the sender's row shows 500 Afghani and the receiver's 7
        // Dollar.
        row.amount = row.isSent ? given.senderAmount : given.receiverAmount.value_or(0);
        row.currency = rowCurrency(row.isSent ? given.senderCurrency : given.receiverCurrency,
                                   unknown);
        row.senderName = given.senderName.value_or(QStringLiteral("نامشخص"));
        // A receiver name entered by hand takes precedence over the linked client's name.
        row.receiverName = !given.customReceiverName.isEmpty()
                               ? localizedTransactionParty(given.customReceiverName, localeName)
                               : given.receiverName.value_or(QStringLiteral("نامشخص"));
        // A transfer from another client arrives as its receiving leg: a deposit kept with this
        // client as the leg's sender and the paying client as its receiver (only a transfer
        // gives a deposit a receiving client). Its note says "from the payer to this client";
        // the two sides are shown the same way round.
        if (row.isSent && !row.isReceiver && type == QLatin1String("deposit") &&
            !given.receiverId.isNothing())
            std::swap(row.senderName, row.receiverName);
        row.note = given.note;
        row.senderAmount = given.senderAmount;
        row.senderCurrency = given.senderCurrency;
        // Only a transaction with a received amount has one to show: a zero on every card
        // stated an amount nobody received.
        row.receiverAmount = given.receiverAmount;
        row.receiverCurrency = given.receiverCurrency;
        row.receiverPhoneNumber = given.receiverPhoneNumber;
        row.commissionAmount = given.commissionAmount;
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
    // The match is exact: a missing currency or one outside the list gives -1, and the tests below
    // then leave the amount out of the totals.
    const auto indexOf = [](const std::optional<QString> &wire) {
        return wire ? int(wireNames().indexOf(*wire)) : -1;
    };
    for (const StatementRow &row : rows) {
        if (!row.confirmed)
            continue;
        const QString type = row.rawType.value_or(QString());
        const int senderCurrency = indexOf(row.senderCurrency);
        const int receiverCurrency = indexOf(row.receiverCurrency);
        // The receiver's case comes first and excludes the sender's deposit, so a deposit with the
        // client on both sides is added once, in the receiver currency.
        if (row.isReceiver) {
            if (receiverCurrency >= 0)
                summary.deposits[receiverCurrency] += row.receiverAmount.value_or(0);
        } else if (row.isSent && type == QLatin1String("deposit") && senderCurrency >= 0) {
            summary.deposits[senderCurrency] += row.senderAmount;
        }
        // Tested apart from the deposits above: a withdrawal the client both sent and received
        // adds to both totals.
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
        // Persian digits are converted before parsing, so the text "۲۵۰۰" becomes 2500.
        double number = isNumber(value)
                            ? value.toDouble()
                            : PersianNumberUtils::convertToEnglishDigits(t).trimmed().toDouble(&ok);
        // ok stays false when the value was a number already, so the parse result counts only for
        // texts.
        if (!isNumber(value) && !ok)
            number = 0;
        // Texts such as "inf" and "nan" parse successfully but have no whole value to round to.
        if (!std::isfinite(number))
            number = 0;
        const qint64 whole = AmountInWords::roundedWhole(number);
        // The sign is kept apart so that grouping counts digits only; with it inside, -250 would
        // become "-,250".
        const QString digits = QString::number(whole < 0 ? -whole : whole);
        QString grouped;
        for (int i = 0; i < digits.size(); ++i) {
            // A comma goes in where a multiple of three digits remains: 1234567 gets one before
            // index 1 and one before index 4, giving 1,234,567. The test for i > 0 keeps 250000
            // from starting with a comma.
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
    // The sign is read from the value, not from the formatted text. For -2500 the text "-2,500"
    // loses its leading minus and becomes "2,500-", before any change of digits.
    if (v < 0 || std::isnan(v)) {
        t.remove(QLatin1Char('-'));
        t += QLatin1Char('-');
    }
    return t;
}

} // namespace ClientHomeSummary

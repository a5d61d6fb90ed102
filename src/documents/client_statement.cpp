/*
 * Turns one client's stored transactions into statement rows, then filters, totals and words them.
 * formatRow settles what the client received or paid on a row, and the filters and summarize work
 * on the rows it returns, so the table and the totals start from the same figures. Date filters go
 * through dayOf and so compare days, not moments. The functions whose names start with list word
 * the same values for the cards in the catalogue's language. No function here keeps state between
 * calls.
 */
#include "documents/client_statement.h"

#include "documents/receipt_side_rules.h"
#include "l10n/app_localizations.h"
#include "l10n/list_text_helpers.h"
#include "l10n/three_form_picker.h"
#include "models/currency.h"
#include "models/ledger_balance_rule.h"
#include "utils/accounting_time_service.h"
#include "utils/afghan_calendar.h"
#include "utils/amount_in_words.h"
#include "utils/iso_date_time.h"
#include "utils/persian_number_utils.h"
#include "utils/search_folding.h"
#include "utils/transaction_display_text.h"
#include "utils/value_readers.h"


#include <array>
#include <cmath>

namespace ClientStatement {

namespace {

const QString kUnknownName = QStringLiteral("نامشخص");

using ValueReaders::isNull;
using ValueReaders::isNumber;

// Null becomes an empty text, which formatCurrency then reads as 0.
QString text(const QVariant &value)
{
    return isNull(value) ? QString() : value.toString();
}

// Puts a comma wherever the number of digits still to write is a multiple of three: in 1234567
// that is at the 2 (six left) and at the 5 (three left), giving 1,234,567. The sign is taken off
// first and put back at the end; counted as a character it would turn -123456 into -,123,456.
QString groupDigits(qint64 whole)
{
    const QString digits = QString::number(whole < 0 ? -whole : whole);
    QString grouped;
    for (int i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += QLatin1Char(',');
        grouped += digits.at(i);
    }
    return whole < 0 ? QLatin1Char('-') + grouped : grouped;
}

} // namespace

QString confirmedText()
{
    return StatementRow::confirmedText();
}

QString pendingText()
{
    return StatementRow::pendingText();
}

// A QVariant that holds anything but a QString is not looked up. Null, a number and an unknown
// name all give an empty text, which listCurrencyText uses to tell a wire name from other text.
QString currencyLabel(const QVariant &wire)
{
    if (wire.typeId() != QMetaType::QString)
        return {};
    const auto currency = fromWireName<Currency>(wire.toString());
    return currency ? currencyPersianName(*currency) : QString();
}

std::optional<QDateTime> parseRawDate(const QVariant &value)
{
    if (isNull(value) || value.toString().trimmed().isEmpty())
        return std::nullopt;
    return IsoDateTime::parse(value.toString());
}

// The date filters and the shown solar date all take a row's day from here, so a row cannot be
// listed under one day and filtered by another.
std::optional<QDate> dayOf(const QVariant &rawDate)
{
    const auto parsed = parseRawDate(rawDate);
    if (!parsed)
        return std::nullopt;
    return AccountingTimeService::calendarDate(*parsed);
}

std::optional<QString> solarDateOf(const QVariant &rawDate)
{
    const auto day = dayOf(rawDate);
    if (!day)
        return std::nullopt;
    return AfghanCalendar::toAfghanDate(*day);
}

StatementRow formatRow(const ClientTransactionRow &stored, const QString &clientId,
                       const QString &localeName, const QString &undated)
{
    StatementRow row;
    // The client can stand on both sides of one row, so the two flags are set independently and
    // may both be true.
    row.isSent = stored.senderId == clientId;
    row.isReceiver = stored.receiverId == clientId;
    // Lower-cased so that the comparisons below match in whatever case the type was stored.
    if (stored.type)
        row.rawType = stored.type->toLower();
    const ClientReportAmountPerspective perspective =
        ReceiptPerspectiveService::amountForClientReportRow(row.isReceiver, row.isSent, stored);

    row.type = kUnknownName;
    // Receiving is tested first: a client who receives is shown as having received even on a
    // withdrawal row, and also when the same client sent it. The raw type decides only for a
    // client who just sends, and a type other than these two keeps the unknown text.
    if (row.isReceiver || (row.isSent && row.rawType == QStringLiteral("deposit")))
        row.type = QStringLiteral("رسید");
    else if (row.isSent && row.rawType == QStringLiteral("withdrawal"))
        row.type = QStringLiteral("برد");

    const auto orEmpty = [](const std::optional<QString> &text) {
        return text.value_or(QString());
    };
    row.senderName = transactionClientDisplayName(orEmpty(stored.senderName),
                                                  orEmpty(stored.senderFatherName));
    if (row.senderName.isEmpty())
        row.senderName = kUnknownName;

    const QString custom = orEmpty(stored.customReceiverName);
    // The custom name is used only when it is not empty and the receiver type is not Client.
    // Otherwise the stored receiver name is taken, with the unknown text put in for an absent one
    // before the father's name is joined.
    if (stored.receiverType == QLatin1String("Client") || custom.isEmpty()) {
        row.receiverName = transactionClientDisplayName(stored.receiverName.value_or(kUnknownName),
                                                        orEmpty(stored.receiverFatherName));
    } else {
        row.receiverName = localizedTransactionParty(custom, localeName);
    }

    // For a client who only receives, the receiver fields repeat the perspective's amount and
    // currency, so they agree with the row's main amount even where that fell back to the sender's
    // amount.
    const bool receiverOnly = row.isReceiver && !row.isSent;
    // The amounts were read from the stored row as the totals read them ("1,250" is 1250): a
    // table cell never shows 0 for a row its totals count.
    row.id = stored.id.value_or(QStringLiteral("unknown"));
    row.rawDate = stored.dateTime;
    row.date = solarDateOf(row.rawDate).value_or(undated);
    row.amount = perspective.amount;
    row.perspectiveCurrency = perspective.currency;
    row.currency = perspective.currency ? currencyLabel(*perspective.currency) : QString();
    // The match is exact; a row with any other status counts as pending.
    row.confirmed = stored.status == QLatin1String("Confirmed");
    row.note = orEmpty(stored.note);
    row.usedSenderAmountFallback = perspective.senderAmountFallback;
    row.senderAmount = stored.senderAmount.value_or(0);
    row.senderCurrency = stored.senderCurrency;
    row.receiverAmount = receiverOnly ? perspective.amount : stored.receiverAmount.value_or(0);
    row.receiverCurrency = receiverOnly ? perspective.currency : stored.receiverCurrency;
    row.receiverPhoneNumber = stored.receiverPhoneNumber;
    row.commissionAmount = stored.commissionAmount.value_or(0);
    // summarize and the receipt code read the stored transaction from here. Without it, summarize
    // falls back to the row's own fields and transactionFromRow returns nothing.
    row.stored = stored;
    return row;
}

QList<StatementRow> formatRows(const QList<ClientTransactionRow> &stored, const QString &clientId,
                               const QString &localeName, const QString &undated)
{
    QList<StatementRow> rows;
    rows.reserve(stored.size());
    for (const ClientTransactionRow &s : stored)
        rows.append(formatRow(s, clientId, localeName, undated));
    return rows;
}

QList<StatementRow> filterByDateRange(const QList<StatementRow> &rows,
                                      const std::optional<QDate> &start,
                                      const std::optional<QDate> &end)
{
    QList<StatementRow> kept;
    for (const StatementRow &row : rows) {
        const auto day = dayOf(row.rawDate);
        // An undated row is dropped even when both bounds are absent, unlike in filterListRows.
        if (!day)
            continue;
        // The bounds are whole days, so a row from late on the end day is still kept.
        if ((start && *day < *start) || (end && *day > *end))
            continue;
        kept.append(row);
    }
    return kept;
}

QList<StatementRow> pendingRows(const QList<StatementRow> &rows)
{
    QList<StatementRow> pending;
    for (const StatementRow &row : rows) {
        if (!row.confirmed)
            pending.append(row);
    }
    return pending;
}

StatementSummary summarize(const QList<StatementRow> &rows)
{
    // The totals read every row as the table shows it: what the client received is the row's
    // perspective amount in its currency (the sender's amount when nothing received is
    // recorded), what the client sent is the sender amount, both read leniently ("1,500" is
    // 1500), so no row shows one figure in the table and adds another to the totals. The
    // ledger's rule decides where each amount goes: an internal transfer credits its receiving
    // client through the receiver leg only, and a row the client both sends and receives in one
    // currency is received once.
    const auto orNull = [](const std::optional<QString> &text) {
        return text ? QVariant(*text) : QVariant();
    };
    LedgerBalanceRule::Totals totals;
    StatementSummary summary;
    for (const StatementRow &row : rows) {
        // Pending rows are skipped before anything is added, so their commission stays out of the
        // totals too.
        if (!row.confirmed)
            continue;
        summary.commissionAfghani += row.commissionAmount;
        // A row without its stored transaction is read from its own fields.
        const std::optional<QString> route = row.stored ? row.stored->moneyRoute : std::nullopt;
        // An internal transfer is not counted as received through this row, but if the client sent
        // it, the sending side below still counts.
        const bool receives = row.isReceiver && route != QLatin1String("InternalTransfer");
        const bool sends = row.isSent;
        const std::optional<QString> receiverCurrency =
            row.stored ? row.stored->receiverCurrency : row.receiverCurrency;
        const std::optional<double> receiverAmount =
            row.stored ? row.stored->receiverAmount : row.receiverAmount;
        const std::optional<QString> senderCurrency =
            row.stored ? row.stored->senderCurrency : row.senderCurrency;
        const double senderAmount =
            row.stored ? row.stored->senderAmount.value_or(0) : row.senderAmount;
        QVariant receivedCurrency, received;
        // A client who only receives is credited the perspective amount, the one the table shows.
        // For a client who also sends, the perspective's single figure cannot stand for both
        // sides, so the receiver's own amount and currency are taken.
        if (receives && !sends) {
            receivedCurrency = orNull(row.perspectiveCurrency);
            received = row.amount;
        } else if (receives) {
            receivedCurrency = orNull(receiverCurrency);
            received = receiverAmount.value_or(0);
        }
        // A side the client does not have is passed as null values: a client who only receives 500
        // passes the currency and 500, with null for the sender's currency, type and amount.
        totals.addGroup(receivedCurrency, sends ? orNull(senderCurrency) : QVariant(),
                        sends ? QVariant(row.rawType.value_or(QString())) : QVariant(), received,
                        sends ? QVariant(senderAmount) : QVariant());
    }
    summary.deposits = totals.deposits;
    summary.withdrawals = totals.withdrawals;
    return summary;
}

QString formatCurrency(const QVariant &value)
{
    const QString t = text(value);
    // A text with a comma is taken as already grouped and is neither parsed nor rounded, so
    // 1,250.50 keeps its fraction.
    if (t.contains(QLatin1Char(',')))
        return PersianNumberUtils::toPersianDigits(t);
    double number = 0;
    if (isNumber(value)) {
        number = value.toDouble();
    } else {
        bool ok = false;
        // Digits are made English before parsing so that a number typed in Persian digits is read
        // as well. The finite test is needed because inf and nan parse successfully; they count as
        // 0 like unreadable text.
        number = PersianNumberUtils::convertToEnglishDigits(t).trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(number))
            number = 0;
    }
    return PersianNumberUtils::toPersianDigits(groupDigits(AmountInWords::roundedWhole(number)));
}

QString formatBalance(double value)
{
    QString figures = formatCurrency(value);
    // -1250 comes back from formatCurrency with the minus in front and leaves here as ۱,۲۵۰-. A
    // small negative value that was rounded to 0 carries no minus, hence the second test.
    if (value < 0 && figures.contains(QLatin1Char('-'))) {
        figures.remove(QLatin1Char('-'));
        figures += QLatin1Char('-');
    }
    return figures;
}

QString clientLabel(const Client &client)
{
    QStringList parts;
    for (const QString &part :
         {client.fullName, client.fatherName.value_or(QString()),
          PersianNumberUtils::toPersianDigits(client.phoneNumber.value_or(QString()))}) {
        // Blank parts are left out before joining, so a client without a father's name reads as
        // name - phone with a single separator.
        if (!part.trimmed().isEmpty())
            parts << part;
    }
    return parts.join(QStringLiteral(" - "));
}

QList<Client> filterClients(const QList<Client> &clients, const QString &query)
{
    if (query.isEmpty())
        return clients;
    // The query and the client's fields go through the same folding; comparing a folded text with
    // a raw one would miss matches.
    const QString needle = SearchFolding::fold(query);
    QList<Client> found;
    for (const Client &c : clients) {
        if (SearchFolding::fold(c.fullName).contains(needle) ||
            SearchFolding::fold(c.phoneNumber.value_or(QString())).contains(needle) ||
            SearchFolding::fold(c.fatherName.value_or(QString())).contains(needle))
            found.append(c);
    }
    return found;
}

int initialClientIndex(const QList<Client> &clients, const std::optional<QString> &initialClientId)
{
    if (clients.isEmpty())
        return -1;
    if (initialClientId) {
        // An id that is not in the list falls through to the first client, and of duplicate ids
        // the first one wins.
        for (int i = 0; i < clients.size(); ++i) {
            if (clients[i].id == *initialClientId)
                return i;
        }
    }
    return 0;
}

QList<StatementRow> filterListRows(const QList<StatementRow> &rows,
                                   const std::optional<QString> &currency,
                                   const std::optional<QDate> &start,
                                   const std::optional<QDate> &end)
{
    QList<StatementRow> kept;
    for (const StatementRow &row : rows) {
        // With a currency chosen, a row that has no perspective currency is unequal to it and is
        // dropped.
        if (currency && row.perspectiveCurrency != *currency)
            continue;
        // The range applies only when both dates are set. With one date or none, every row passes
        // this test, undated rows included.
        if (start && end) {
            const auto day = dayOf(row.rawDate);
            if (!day || *day < *start || *day > *end)
                continue;
        }
        kept.append(row);
    }
    return kept;
}

QString listFormatCurrency(const QVariant &value)
{
    // Tested here because formatCurrency would turn null into a Persian zero instead of the ASCII
    // one.
    if (isNull(value))
        return QStringLiteral("0");
    return formatCurrency(value);
}

QString listLocalizedCurrency(const QString &currency, const AppLocalizations &catalogue)
{
    // Euro and Lira are matched by wire name and by Persian name, because listCurrencyText passes
    // the Persian one when it knows it. The three forms are the English, Persian and Pashto names.
    if (currency == QLatin1String("Euro") || currency == QStringLiteral("یورو"))
        return ThreeFormPicker::t(catalogue, QStringLiteral("Euro"), QStringLiteral("یورو"),
                                  QStringLiteral("یورو"));
    if (currency == QLatin1String("Lira") || currency == QStringLiteral("لیر"))
        return ThreeFormPicker::t(catalogue, QStringLiteral("Lira"), QStringLiteral("لیر"),
                                  QStringLiteral("لیره"));
    return ListTextHelpers::localizedCurrency(currency, catalogue);
}

QString listCurrencyText(const QString &currency, const AppLocalizations &catalogue)
{
    // An empty label means the text was no wire name, so it is passed on as it came.
    const QString persian = currencyLabel(currency);
    return listLocalizedCurrency(persian.isEmpty() ? currency : persian, catalogue);
}

QString listTypeText(const QString &type, const AppLocalizations &catalogue)
{
    // The comparison is case-sensitive, so this takes a row's type text and not its lower-cased
    // rawType: "deposit" would end as unspecified.
    if (type == QStringLiteral("رسید") || type == QStringLiteral("واریز") ||
        type == QLatin1String("Deposit"))
        return catalogue.deposit();
    if (type == QStringLiteral("برد") || type == QStringLiteral("برداشت") ||
        type == QLatin1String("Withdrawal"))
        return catalogue.withdrawal();
    return catalogue.unspecified();
}

QString listStatusText(const QString &status, const AppLocalizations &catalogue)
{
    // Whatever is not recognised as confirmed reads as pending, the same split that formatRow
    // makes.
    if (status == confirmedText() || status == QLatin1String("Confirmed"))
        return catalogue.confirmed();
    return catalogue.pending();
}

} // namespace ClientStatement

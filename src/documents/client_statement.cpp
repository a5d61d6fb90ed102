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

#include <QColor>

#include <array>
#include <cmath>

namespace ClientStatement {

namespace {

const QString kUnknownName = QStringLiteral("نامشخص");

using ValueReaders::isNull;
using ValueReaders::isNumber;

QString text(const QVariant &value)
{
    return isNull(value) ? QString() : value.toString();
}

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
    return QStringLiteral("تکمیل شده");
}

QString pendingText()
{
    return QStringLiteral("در انتظار");
}

const QStringList &rowKeys()
{
    static const QStringList keys = {
        QStringLiteral("raw_transaction"),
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
        QStringLiteral("perspective_amount"),
        QStringLiteral("perspective_currency"),
        QStringLiteral("used_sender_amount_fallback"),
        QStringLiteral("sender_amount"),
        QStringLiteral("sender_currency"),
        QStringLiteral("receiver_amount"),
        QStringLiteral("receiver_currency"),
        QStringLiteral("receiver_phone_number"),
        QStringLiteral("commission_amount"),
    };
    return keys;
}

const QStringList &currencySuffixes()
{
    static const QStringList suffixes = [] {
        QStringList list;
        for (Currency c : LedgerBalanceRule::currencies())
            list << LedgerBalanceRule::keySuffix(c);
        return list;
    }();
    return suffixes;
}

const QStringList &summaryKeys()
{
    static const QStringList keys = [] {
        QStringList list;
        for (const QString &s : currencySuffixes())
            list << QStringLiteral("total_deposits_") + s;
        for (const QString &s : currencySuffixes())
            list << QStringLiteral("total_withdrawals_") + s;
        list << QStringLiteral("total_commission_afghani");
        for (const QString &s : currencySuffixes())
            list << QStringLiteral("net_") + s;
        return list;
    }();
    return keys;
}

double toDouble(const QVariant &value)
{
    if (isNull(value))
        return 0;
    if (isNumber(value))
        return value.toDouble();
    QString t = PersianNumberUtils::convertToEnglishDigits(value.toString());
    t.remove(QLatin1Char(',')).remove(QChar(0x066C));
    bool ok = false;
    const double parsed = t.trimmed().toDouble(&ok);
    return ok && std::isfinite(parsed) ? parsed : 0;
}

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

QVariantMap formatRow(const ClientTransactionRow &stored, const QString &clientId,
                      const QString &localeName, const QString &undated)
{
    const bool isSent = stored.senderId == clientId;
    const bool isReceiver = stored.receiverId == clientId;
    const QVariant rawType = stored.type ? QVariant(stored.type->toLower()) : QVariant();
    const ClientReportAmountPerspective perspective =
        ReceiptPerspectiveService::amountForClientReportRow(isReceiver, isSent, stored);
    const QVariant perspectiveCurrency =
        perspective.currency ? QVariant(*perspective.currency) : QVariant();

    QString typeLabel = kUnknownName;
    if (isReceiver || (isSent && rawType == QStringLiteral("deposit")))
        typeLabel = QStringLiteral("رسید");
    else if (isSent && rawType == QStringLiteral("withdrawal"))
        typeLabel = QStringLiteral("برد");

    const bool confirmed = stored.status == QLatin1String("Confirmed");
    const auto orEmpty = [](const std::optional<QString> &text) {
        return text.value_or(QString());
    };
    const auto orNull = [](const std::optional<QString> &text) {
        return text ? QVariant(*text) : QVariant();
    };

    QString senderName = transactionClientDisplayName(orEmpty(stored.senderName),
                                                      orEmpty(stored.senderFatherName));
    if (senderName.isEmpty())
        senderName = kUnknownName;

    const QString custom = orEmpty(stored.customReceiverName);
    QString receiverName;
    if (stored.receiverType == QLatin1String("Client") || custom.isEmpty()) {
        receiverName = transactionClientDisplayName(stored.receiverName.value_or(kUnknownName),
                                                    orEmpty(stored.receiverFatherName));
    } else {
        receiverName = localizedTransactionParty(custom, localeName);
    }

    const QString &rawDate = stored.dateTime;
    const bool receiverOnly = isReceiver && !isSent;

    // The amounts were read from the stored row as the totals read them ("1,250" is 1250): a
    // table cell never shows 0 for a row its totals count.
    QVariantMap row;
    row.insert(QStringLiteral("raw_transaction"), stored.toStoreRow());
    row.insert(QStringLiteral("id"), stored.id.value_or(QStringLiteral("unknown")));
    row.insert(QStringLiteral("date"), solarDateOf(rawDate).value_or(undated));
    row.insert(QStringLiteral("type"), typeLabel);
    row.insert(QStringLiteral("amount"), perspective.amount);
    row.insert(QStringLiteral("currency"), currencyLabel(perspectiveCurrency));
    row.insert(QStringLiteral("status"), confirmed ? confirmedText() : pendingText());
    row.insert(QStringLiteral("sender_name"), senderName);
    row.insert(QStringLiteral("receiver_name"), receiverName);
    row.insert(QStringLiteral("status_color"),
               confirmed ? QColor::fromRgba(0xFF4CAF50) : QColor::fromRgba(0xFFFF9800));
    row.insert(QStringLiteral("note"), orEmpty(stored.note));
    row.insert(QStringLiteral("raw_date"), rawDate);
    row.insert(QStringLiteral("raw_type"), rawType);
    row.insert(QStringLiteral("is_sent"), isSent);
    row.insert(QStringLiteral("is_receiver"), isReceiver);
    row.insert(QStringLiteral("perspective_amount"), perspective.amount);
    row.insert(QStringLiteral("perspective_currency"), perspectiveCurrency);
    row.insert(QStringLiteral("used_sender_amount_fallback"), perspective.senderAmountFallback);
    row.insert(QStringLiteral("sender_amount"), stored.senderAmount.value_or(0));
    row.insert(QStringLiteral("sender_currency"), orNull(stored.senderCurrency));
    row.insert(QStringLiteral("receiver_amount"),
               receiverOnly ? perspective.amount : stored.receiverAmount.value_or(0));
    row.insert(QStringLiteral("receiver_currency"),
               receiverOnly ? perspectiveCurrency : orNull(stored.receiverCurrency));
    row.insert(QStringLiteral("receiver_phone_number"), orNull(stored.receiverPhoneNumber));
    row.insert(QStringLiteral("commission_amount"), stored.commissionAmount.value_or(0));
    return row;
}

QList<QVariantMap> formatRows(const QList<ClientTransactionRow> &stored, const QString &clientId,
                              const QString &localeName, const QString &undated)
{
    QList<QVariantMap> rows;
    rows.reserve(stored.size());
    for (const ClientTransactionRow &s : stored)
        rows.append(formatRow(s, clientId, localeName, undated));
    return rows;
}

QList<QVariantMap> filterByDateRange(const QList<QVariantMap> &rows,
                                     const std::optional<QDate> &start,
                                     const std::optional<QDate> &end)
{
    QList<QVariantMap> kept;
    for (const QVariantMap &row : rows) {
        const auto day = dayOf(row.value(QStringLiteral("raw_date")));
        if (!day)
            continue;
        if ((start && *day < *start) || (end && *day > *end))
            continue;
        kept.append(row);
    }
    return kept;
}

QList<QVariantMap> pendingRows(const QList<QVariantMap> &rows)
{
    QList<QVariantMap> pending;
    for (const QVariantMap &row : rows) {
        if (row.value(QStringLiteral("status")).toString() == pendingText())
            pending.append(row);
    }
    return pending;
}

QVariantMap zeroSummary()
{
    QVariantMap summary;
    for (const QString &key : summaryKeys())
        summary.insert(key, 0.0);
    return summary;
}

QVariantMap summarize(const QList<QVariantMap> &rows)
{
    // The totals read every row as the table shows it: what the client received is the row's
    // perspective amount in its currency (the sender's amount when nothing received is
    // recorded), what the client sent is the sender amount, both read leniently ("1,500" is
    // 1500), so no row shows one figure in the table and adds another to the totals. The
    // ledger's rule decides where each amount goes: an internal transfer credits its receiving
    // client through the receiver leg only, and a row the client both sends and receives in one
    // currency is received once.
    LedgerBalanceRule::Totals totals;
    double commission = 0;
    for (const QVariantMap &row : rows) {
        if (row.value(QStringLiteral("status")).toString() != confirmedText())
            continue;
        commission += toDouble(row.value(QStringLiteral("commission_amount")));
        const QVariant rawValue = row.value(QStringLiteral("raw_transaction"));
        const QVariantMap raw =
            rawValue.typeId() == QMetaType::QVariantMap ? rawValue.toMap() : row;
        const bool receives =
            row.value(QStringLiteral("is_receiver")).toBool() &&
            text(raw.value(QStringLiteral("money_route"))) != QLatin1String("InternalTransfer");
        const bool sends = row.value(QStringLiteral("is_sent")).toBool();
        QVariant receivedCurrency, received;
        if (receives && !sends) {
            receivedCurrency = row.value(QStringLiteral("perspective_currency"));
            received = toDouble(row.value(QStringLiteral("perspective_amount")));
        } else if (receives) {
            receivedCurrency = raw.value(QStringLiteral("receiver_currency"));
            received = ReceiptPerspectiveService::rowAmount(raw.value(QStringLiteral("receiver_amount")));
        }
        totals.addGroup(receivedCurrency,
                        sends ? raw.value(QStringLiteral("sender_currency")) : QVariant(),
                        sends ? QVariant(text(row.value(QStringLiteral("raw_type")))) : QVariant(),
                        received,
                        sends ? QVariant(ReceiptPerspectiveService::rowAmount(
                                    raw.value(QStringLiteral("sender_amount"))))
                              : QVariant());
    }
    const auto &deposits = totals.deposits;
    const auto &withdrawals = totals.withdrawals;
    QVariantMap summary;
    const QStringList &suffixes = currencySuffixes();
    for (int i = 0; i < suffixes.size(); ++i) {
        summary.insert(QStringLiteral("total_deposits_") + suffixes[i], deposits[i]);
        summary.insert(QStringLiteral("total_withdrawals_") + suffixes[i], withdrawals[i]);
        summary.insert(QStringLiteral("net_") + suffixes[i], deposits[i] - withdrawals[i]);
    }
    summary.insert(QStringLiteral("total_commission_afghani"), commission);
    return summary;
}

bool hasCurrencyActivity(const QVariantMap &summary, const QString &suffix)
{
    for (const char *prefix : {"total_deposits_", "total_withdrawals_", "net_"}) {
        if (toDouble(summary.value(QLatin1String(prefix) + suffix)) != 0)
            return true;
    }
    return false;
}

QString formatCurrency(const QVariant &value)
{
    const QString t = text(value);
    if (t.contains(QLatin1Char(',')))
        return PersianNumberUtils::toPersianDigits(t);
    double number = 0;
    if (isNumber(value)) {
        number = value.toDouble();
    } else {
        bool ok = false;
        number = PersianNumberUtils::convertToEnglishDigits(t).trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(number))
            number = 0;
    }
    return PersianNumberUtils::toPersianDigits(groupDigits(AmountInWords::roundedWhole(number)));
}

QString formatBalance(double value)
{
    QString figures = formatCurrency(value);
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
        if (!part.trimmed().isEmpty())
            parts << part;
    }
    return parts.join(QStringLiteral(" - "));
}

QList<Client> filterClients(const QList<Client> &clients, const QString &query)
{
    if (query.isEmpty())
        return clients;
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
        for (int i = 0; i < clients.size(); ++i) {
            if (clients[i].id == *initialClientId)
                return i;
        }
    }
    return 0;
}

QList<QVariantMap> filterListRows(const QList<QVariantMap> &rows,
                                  const std::optional<QString> &currency,
                                  const std::optional<QDate> &start,
                                  const std::optional<QDate> &end)
{
    QList<QVariantMap> kept;
    for (const QVariantMap &row : rows) {
        if (currency) {
            const QVariant own = row.value(QStringLiteral("perspective_currency"));
            if (isNull(own) || own.toString() != *currency)
                continue;
        }
        if (start && end) {
            const auto day = dayOf(row.value(QStringLiteral("raw_date")));
            if (!day || *day < *start || *day > *end)
                continue;
        }
        kept.append(row);
    }
    return kept;
}

QString listFormatCurrency(const QVariant &value)
{
    if (isNull(value))
        return QStringLiteral("0");
    return formatCurrency(value);
}

QString listLocalizedCurrency(const QString &currency, const AppLocalizations &catalogue)
{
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
    const QString persian = currencyLabel(currency);
    return listLocalizedCurrency(persian.isEmpty() ? currency : persian, catalogue);
}

QString listTypeText(const QString &type, const AppLocalizations &catalogue)
{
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
    if (status == confirmedText() || status == QLatin1String("Confirmed"))
        return catalogue.confirmed();
    return catalogue.pending();
}

} // namespace ClientStatement

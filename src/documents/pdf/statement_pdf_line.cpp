/*
 * Fills one table line from either of two records, a statement row or a transaction, so that
 * whatever reads the line need not know its source. Absent optional texts become empty strings,
 * which keeps the readers free of null checks. The two overloads differ where the records do: the
 * sender's father's name, for instance, is set only from a transaction.
 */
#include "documents/pdf/statement_pdf_line.h"

#include "models/statement_row.h"
#include "models/transaction.h"
#include "utils/afghan_calendar.h"

StatementPdfLine StatementPdfLine::of(const StatementRow &row)
{
    StatementPdfLine line;
    line.confirmed = row.confirmed;
    line.type = row.type;
    line.amount = row.amount;
    line.currency = row.currency;
    line.commission = row.commissionAmount;
    line.note = row.note;
    line.receiverPhone = row.receiverPhoneNumber.value_or(QString());
    line.receiverAmount = row.receiverAmount;
    line.receiverCurrency = row.receiverCurrency.value_or(QString());
    // Without a stored row only the row's own name is known.
    if (row.stored) {
        // The stored row says who received: a client's recorded name comes before a custom
        // one, for anyone else the custom name comes first; the row's own name is the fallback.
        const ClientTransactionRow &stored = *row.stored;
        const QString recorded = stored.receiverName.value_or(QString());
        const QString custom = stored.customReceiverName.value_or(QString());
        if (stored.receiverType == QLatin1String("Client"))
            line.receiverNames = {recorded, row.receiverName, custom};
        else
            line.receiverNames = {custom, recorded, row.receiverName};
    } else {
        line.receiverNames = {row.receiverName};
    }
    line.senderAmount = row.senderAmount;
    line.senderCurrency = row.senderCurrency.value_or(QString());
    line.senderName = row.senderName;
    // The raw date is tried before the row's other date text.
    line.dates = {row.rawDate, row.date};
    return line;
}

StatementPdfLine StatementPdfLine::of(const Transaction &transaction)
{
    const Transaction &t = transaction;
    // Any other receiver type counts as no receiver, which clears the amount and currency below
    // but not the name or phone.
    const bool hasReceiver = t.receiverType == ReceiverType::Client || t.receiverType == ReceiverType::Other;
    StatementPdfLine line;
    line.confirmed = t.status == Status::Confirmed;
    // Everything that is not a deposit reads as a withdrawal.
    line.type = t.type == TransactionType::Deposit ? QStringLiteral("واریز") : QStringLiteral("برداشت");
    line.amount = t.senderAmount;
    // The totals go by the currency's Persian name, while senderCurrency below takes the wire name
    // of the same currency.
    line.currency = currencyPersianName(t.senderCurrency);
    line.commission = t.commissionAmount;
    line.note = t.note.value_or(QString());
    line.receiverPhone = t.receiverPhoneNumber.value_or(QString());
    // A receiver that is no one records nothing received: a plain 0.
    line.receiverAmount = hasReceiver ? t.receiverAmount.value_or(0) : 0;
    // A real receiver without a recorded currency is taken as Rial.
    line.receiverCurrency =
        hasReceiver ? wireName(t.receiverCurrency.value_or(Currency::Rial)) : QString();
    const QString name = t.receiverName.value_or(QString());
    if (t.receiverType == ReceiverType::Other)
        line.receiverNames = {t.customReceiverName.value_or(QString()), name};
    else
        line.receiverNames = {name};
    line.senderAmount = t.senderAmount;
    line.senderCurrency = wireName(t.senderCurrency);
    line.senderName = t.senderName;
    line.senderFatherName = t.senderFatherName.value_or(QString());
    // The solar day with its month's name; the column writes it in numbers.
    line.dates = {t.dateTime.isValid() ? AfghanCalendar::toAfghanDateWithMonth(t.dateTime) : QString()};
    return line;
}

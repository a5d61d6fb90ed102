// The receipt of a transaction just recorded on the add form: the plain text for messaging
// applications (title lines centred on 30 characters, "*" around bold parts, a right-to-left
// mark in front) and the sender's net balance per currency after the transaction. The helpers
// are shared with the other receipts built from transactions.
#pragma once

#include "documents/receipt_image_service.h"
#include "models/accountant_profile.h"
#include "models/client_balance_row.h"
#include "models/currency.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

class AppLocalizations;
class TransactionForm;

namespace TransactionReceipt {

// The text with pad spaces in front, pad = (30 − its length without "*") / 2, at least 0.
QString centerReceiptLine(const QString &text);
// The formatted amount; a negative one as U+202A "-" amount U+202C.
QString formatSignedReceiptAmount(double value);
// Numbers as they are; texts with Persian digits, "," and "٬" read leniently; else 0.
double toDouble(const QVariant &value);
// The trimmed text, or the fallback when it is empty or absent.
QString receiptValue(const QVariant &value, const QString &fallback);
// "═══…" and the centred "Net balance" title, then bank toman and afghani always and the other
// currencies when not zero, in the receipt's order (Rial, ChequeToman, Afghani, Kaldar,
// Dollar, Euro, Lira), each "amount label".
QString balanceSection(const ClientBalanceRow &balances, const AppLocalizations &catalogue);
// The nets the receipt prints when no stored balances can be read: this transaction alone (0
// while pending, negative for a payment).
ClientBalanceRow estimatedSummary(double amount, Currency currency, bool confirmed, bool deposit);

// The text receipt of the add form's state. now: the moment of sharing (its clock time is
// printed); website: the last line.
QString buildTransactionReceipt(const TransactionForm &form, const AccountantProfile &profile,
                                const ClientBalanceRow &summary, const QDateTime &now,
                                const AppLocalizations &catalogue, const QString &website);

// The receipt picture's content for the add form's state: words in the active language by the
// receipt unit, the net balance lines of summary, the address or "not recorded".
ReceiptImageData buildReceiptImageData(const TransactionForm &form,
                                       const AccountantProfile &profile,
                                       const ClientBalanceRow &summary, const QDateTime &now,
                                       const AppLocalizations &catalogue);

// Shared values of both receipt forms.
QString accountName(const TransactionForm &form, const AppLocalizations &catalogue);
QString receiverNameForReceipt(const TransactionForm &form, const AppLocalizations &catalogue);
// "HH:mm", Persian digits in Dari.
QString receiptTime(const QDateTime &now, const QString &localeName);

} // namespace TransactionReceipt

struct Transaction;

namespace TransactionReceipt {

// The text receipt of a stored transaction, sent from the transaction list: no shop lines, no
// centring or bold marks, no words or balances; a status line and closing lines in Dari. The
// date and time printed are the Kabul date and time of the stored stamp.
QString buildListReceipt(const Transaction &t, const AppLocalizations &catalogue,
                         const QString &website);
// The list's receiver name: a client's stored name, or the custom name with the self and
// accountant-account markers put in words of the active language.
std::optional<QString> listReceiverName(const Transaction &t, const QString &localeName);
// The list receipt's picture with the sender's balances as they are now (summary). The words
// are Dari and word a toman amount by the accountant's receipt unit, like the new-transaction
// receipt, so one stored amount reads the same whatever the active language.
ReceiptImageData buildListReceiptImageData(const Transaction &t, const ClientBalanceRow &summary,
                                           const AccountantProfile &profile,
                                           const AppLocalizations &catalogue);

} // namespace TransactionReceipt

// The receipts a client statement sends: the account statement of the selected client (text
// for messaging applications and the receipt image, both in fixed Persian texts), and the
// receipt of one statement row, told from the selected client's side.
#pragma once

#include "documents/receipt_image_service.h"
#include "documents/receipt_side_rules.h"
#include "models/accountant_profile.h"
#include "models/client.h"
#include "models/client_balance_row.h"
#include "models/statement_row.h"
#include "models/statement_summary.h"
#include "models/transaction.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

class AppLocalizations;

namespace ClientStatementReceipt {

// The trimmed text, or the fallback when absent or blank; then the Persian clean-up.
QString receiptValue(const QVariant &value, const QString &fallback);
// The statement figures; a negative amount as U+202A "-" figures U+202C.
QString formatSignedAmount(double amount);
// The Dari words of the rounded |amount|; a bank-toman amount is worded times 1000 unless the
// receipt unit is 1000000.
QString amountInWords(double amount, bool isBankToman, qint64 scale);
// "yyyy/MM/dd - HH:mm" in Persian digits, of now in Kabul.
QString reportDateTime(const QDateTime &now);

// The account statement text: the client's names, summary, the
// accountant's profile, the moment of sharing. Only the joiner between name and father's name
// follows the catalogue's language.
QString buildStatementText(const Client &client, const StatementSummary &summary,
                           const AccountantProfile &profile, const QDateTime &now,
                           const AppLocalizations &catalogue, const QString &website);
// The statement's receipt image: net balance lines and sentences, no amount panel.
ReceiptImageData buildStatementImage(const Client &client, const StatementSummary &summary,
                                     const AccountantProfile &profile, const QDateTime &now,
                                     const AppLocalizations &catalogue);

// The transaction of a statement row: its stored row, "created_at" taken from "date_time" (or
// now) when missing; none when the row has no stored row or it does not read.
std::optional<Transaction> transactionFromRow(const StatementRow &row, const QDateTime &now);

// The receipt of one row. The date and time are the Kabul date and time of the stored stamp.
QString buildRowText(const Transaction &transaction,
                     const ClientReportReceiptPerspective &perspective, const QString &shopName);
ReceiptImageData buildRowImage(const Transaction &transaction,
                               const ClientReportReceiptPerspective &perspective,
                               const ClientBalanceRow &balanceSummary, const QString &shopName,
                               const QString &accountantAddress,
                               const AppLocalizations &catalogue);

} // namespace ClientStatementReceipt

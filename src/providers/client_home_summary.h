// The signed-in client's own figures on the client home: per currency what the client
// received, paid and the balance, computed on the device from the client's transaction list,
// and the display rows of that list.
//
// Amounts follow a strict rule: a number, or a text that parses as a plain decimal number;
// "1,500" and Persian digits count 0. Row dates are Kabul days of the stored stamps.
#pragma once

#include "models/statement_row.h"
#include "models/statement_summary.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace ClientHomeSummary {

// "rial", "cheque_toman", ... in the cards' order; and the matching wire names.
const QStringList &suffixes();
const QStringList &wireNames();

// Absent 0; a number its value; a text parsed as a decimal (sign, fraction, exponent), else 0.
double parseAmount(const QVariant &value);
// Texts with texts and numbers with numbers; a text never equals a number.
bool sameIdentity(const QVariant &a, const QVariant &b);

// One display row per record of the service's list, in order: the records are read here, once.
// unknown: the text shown for a missing currency and for a missing or unreadable date.
QList<StatementRow> formatRows(const std::optional<QVariantList> &transactions,
                               const QVariant &clientId, const QString &localeName,
                               const QString &unknown = QStringLiteral("نامشخص"));
QList<StatementRow> pendingRows(const QList<StatementRow> &rows);

// The summary of the confirmed rows: received (as receiver in the receiver currency, or as
// sender of a deposit) and paid (as sender of a withdrawal) per currency. No rows give all
// zeros; the home counts no commission.
StatementSummary summarize(const QList<StatementRow> &rows);

// Whole, grouped by three with a Latin comma; "0" for absent; a text with "," kept; digits
// Persian unless localeName is English.
QString formatCurrency(const QVariant &value, const QString &localeName);
// formatCurrency of a balance with a negative one's minus written behind ("۲,۵۰۰-").
QString formatNet(const QVariant &value, const QString &localeName);

} // namespace ClientHomeSummary

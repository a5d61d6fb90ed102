// The signed-in client's own figures on the client home: per currency what the client
// received, paid and the balance, computed on the device from the client's transaction list,
// and the display rows of that list.
//
// Amounts follow a strict rule: a number, or a text that parses as a plain decimal number;
// "1,500" and Persian digits count 0. Row dates are Kabul days of the stored stamps.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace ClientHomeSummary {

// The 21 summary keys and the 20 row keys, in their order.
const QStringList &summaryKeys();
const QStringList &rowKeys();
// "rial", "cheque_toman", ... in the cards' order; and the matching wire names.
const QStringList &suffixes();
const QStringList &wireNames();

// Absent 0; a number its value; a text parsed as a decimal (sign, fraction, exponent), else 0.
double parseAmount(const QVariant &value);
// Texts with texts and numbers with numbers; a text never equals a number.
bool sameIdentity(const QVariant &a, const QVariant &b);

// The summary of the confirmed records: received (as receiver in the receiver currency, or as
// sender of a deposit) and paid (as sender of a withdrawal) per currency. An absent list
// gives all zeros.
QVariantMap summarize(const std::optional<QVariantList> &transactions, const QVariant &clientId);
QVariantMap zeroSummary();

// One display row per record, in order. unknown: the text shown for a missing currency and
// for a missing or unreadable date.
QList<QVariantMap> formatRows(const std::optional<QVariantList> &transactions,
                              const QVariant &clientId, const QString &localeName,
                              const QString &unknown = QStringLiteral("نامشخص"));
QList<QVariantMap> pendingRows(const QList<QVariantMap> &rows);

// A summary value: numbers as they are; texts parsed; else 0.
double summaryAmount(const QVariant &value);
// Any of the deposits, withdrawals or net of the suffix is not 0 (NaN counts).
bool hasActivity(const QVariantMap &summary, const QString &suffix);

// Whole, grouped by three with a Latin comma; "0" for absent; a text with "," kept; digits
// Persian unless localeName is English.
QString formatCurrency(const QVariant &value, const QString &localeName);
// formatCurrency of a balance with a negative one's minus written behind ("۲,۵۰۰-").
QString formatNet(const QVariant &value, const QString &localeName);

} // namespace ClientHomeSummary

// The signed-in client's own figures on the client home: per currency what the client
// received, paid and the balance, computed on the device from the client's transaction list,
// and the display rows of that list.
//
// Row dates are Kabul days of the stored stamps.
#pragma once

#include "models/client_portal_transaction.h"
#include "models/portal_id.h"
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

// One display row per record of the client's list, in order; none before the list arrived.
// clientId: the signed-in client's identity, which tells the client's side of each record.
// unknown: the text shown for a missing currency and for a missing or unreadable date.
QList<StatementRow> formatRows(const std::optional<QList<ClientPortalTransaction>> &transactions,
                               const PortalId &clientId, const QString &localeName,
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

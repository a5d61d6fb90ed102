// The display texts of the client archive: the archive-or-close balance line, and the values of
// the archive rows (dates, counts, balances, reason, who and which device). A value a row lacks
// never fails: each has its fallback text.
#pragma once

#include "models/client_archive.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <exception>
#include <optional>

class AppLocalizations;

namespace ClientArchiveDisplay {

// "Afghani", "Dollar", "Kaldar", "Euro", "Lira" by the catalogue; "Rial" and "Toman" as bank
// toman; any other key unchanged.
QString currencyLabel(const QString &key, const AppLocalizations &catalogue);
// The preflight's balances: each amount beyond 1e-6 as whole Persian-digit figures with its
// sign and label, joined by " • " in the map's order; "Zero" when none.
QString formatArchiveBalances(const QList<ClosingBalance> &balances,
                              const AppLocalizations &catalogue);
// A row's closing balances by the active locale (grouped, at most two decimals, sign kept), in
// the currency order above; "Zero" for none or only amounts within 1e-6 of zero.
QString formatBalances(const QList<ClosingBalance> &balances, const AppLocalizations &catalogue);
// "yyyy/MM/dd - HH:mm" of the Kabul time of the stamp, Persian digits unless English; "Not
// recorded" without one.
QString formatDateTime(const std::optional<QDateTime> &stamp, const AppLocalizations &catalogue);
// Persian digits unless English.
QString formatCount(qint64 count, const AppLocalizations &catalogue);
// "No reason recorded" for a blank reason.
QString formatReason(const QString &reason, const AppLocalizations &catalogue);
QString actorName(const ArchiveRowFacts &row, const AppLocalizations &catalogue);
QString deviceName(const ArchiveRowFacts &row, const AppLocalizations &catalogue);
// What a failed archive action shows: a lifecycle refusal's own text; for a sync failure the
// catalogue's "sync failed" with its diagnostic code (never the exception's raw text).
QString failureText(std::exception_ptr failure, const AppLocalizations &catalogue);

} // namespace ClientArchiveDisplay

// The display texts of the client archive: the archive-or-close balance line, and the values of
// the archive rows (dates, counts, balances, reason, who and which device). A value missing from
// an entry never fails: each has its fallback text.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <exception>

class AppLocalizations;

namespace ClientArchiveDisplay {

// "Afghani", "Dollar", "Kaldar", "Euro", "Lira" by the catalogue; "Rial" and "Toman" as bank
// toman; any other key unchanged.
QString currencyLabel(const QString &key, const AppLocalizations &catalogue);
// The preflight's balances: each amount beyond 1e-6 as whole Persian-digit figures with its
// sign and label, joined by " • " in the map's order; "Zero" when none.
QString formatArchiveBalances(const QVariant &balances, const AppLocalizations &catalogue);
// A row's closing balances by the active locale (grouped, at most two decimals, sign kept);
// "Zero" for no map, an empty one or only amounts within 1e-6 of zero.
QString formatBalances(const QVariant &value, const AppLocalizations &catalogue);
// "yyyy/MM/dd - HH:mm" of the Kabul time of an ISO-8601 stamp, Persian digits unless English;
// "Not recorded" when the value is no such stamp.
QString formatDateTime(const QVariant &value, const AppLocalizations &catalogue);
// A number's whole part, else the integer its text reads as, else 0; Persian digits unless
// English.
QString formatCount(const QVariant &value, const AppLocalizations &catalogue);
QString formatReason(const QVariant &value, const AppLocalizations &catalogue);
QString actorName(const QVariantMap &entry, const AppLocalizations &catalogue);
QString deviceName(const QVariantMap &entry, const AppLocalizations &catalogue);
// What a failed archive action shows: a lifecycle refusal's own text; for a sync failure the
// catalogue's "sync failed" with its diagnostic code (never the exception's raw text).
QString failureText(std::exception_ptr failure, const AppLocalizations &catalogue);

} // namespace ClientArchiveDisplay

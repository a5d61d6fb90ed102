// What a failed ledger read or write says about the file underneath. A damaged page surfaces
// as several errors (a corrupt page, a file that is no database, the engine's bare generic
// error once a page failed its check, an open that met one of these), and a store
// operation may wrap it in its own coded error; all of them are one fault to the user: the
// file is damaged and a backup can restore it.
#pragma once

#include <QString>
#include <QVariantMap>

#include <exception>

namespace LedgerFault {

inline const QString kDatabaseDamaged = QStringLiteral("DATABASE_DAMAGED");

// The failure met a damaged database file (directly, through the open, or as the cause of a
// store's coded error).
bool isDamage(std::exception_ptr error);
bool isDamage(const std::exception &error);

// The failure answer of a ledger operation that met a damaged file: the code
// "DATABASE_DAMAGED" and the catalogue's words in the application's language.
QVariantMap damagedAnswer();

} // namespace LedgerFault

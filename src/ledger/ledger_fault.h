// What a failed ledger read or write says about the file underneath. A damaged page surfaces
// as several errors (a corrupt page, a file that is no database, the engine's bare generic
// error once a page failed its check, an open that met one of these), and a store
// operation may wrap it in its own coded error; all of them are one fault to the user: the
// file is damaged and a backup can restore it.
#pragma once

#include <QString>

#include <exception>
#include <optional>

class AppLocalizations;
struct LedgerFileNotice;

namespace LedgerFault {

inline const QString kDatabaseDamaged = QStringLiteral("DATABASE_DAMAGED");
inline const QString kStorageFull = QStringLiteral("STORAGE_FULL");
inline const QString kReadOnly = QStringLiteral("DATABASE_READ_ONLY");
inline const QString kMoved = QStringLiteral("DATABASE_MOVED");
inline const QString kOtherAccount = QStringLiteral("OTHER_ACCOUNT");

// The failure met a damaged database file (directly, through the open, or as the cause of a
// store's coded error).
bool isDamage(std::exception_ptr error);
bool isDamage(const std::exception &error);

// The failure met a full disk (directly, through the open, or as the cause of a store's
// coded error).
bool isStorageFull(std::exception_ptr error);
bool isStorageFull(const std::exception &error);

// The write was refused because the ledger file may only be read.
bool isReadOnly(std::exception_ptr error);
bool isReadOnly(const std::exception &error);

// The write was refused because the ledger file is no longer at its path.
bool isMoved(std::exception_ptr error);

// The ledger could not be opened because its file belongs to another user account.
bool isOtherAccount(std::exception_ptr error);

// The code of the file fault behind a failure (kDatabaseDamaged, kStorageFull, kReadOnly,
// kMoved or kOtherAccount); empty for any other failure.
QString faultCode(std::exception_ptr error);

// The catalogue's words for a failure caused by this computer's storage (a damaged ledger
// file, a full disk, a file that may only be read, that was moved away or that belongs to
// another account); nothing for any other failure.
std::optional<QString> storageCauseText(const AppLocalizations &l10n, std::exception_ptr error);

// What the user is told of the ledger file found at the open. For one set aside: what it
// was, where it is kept, how to get the records back, and how many unsent operations it
// still holds when that could be read.
QString noticeTitle(const AppLocalizations &l10n, const LedgerFileNotice &notice);
QString noticeText(const AppLocalizations &l10n, const LedgerFileNotice &notice);

} // namespace LedgerFault

/*
 * Classifies a caught failure by what it says of the ledger file, and turns the class into a code,
 * a message or a notice. The tests look at the exception's type first and then at its own code or
 * condition; a store's coded error is unwrapped through its cause, however deep the nesting.
 * faultCode and storageCauseText run the five tests in the same order, so the code and the words
 * for one failure agree. The notice functions stand apart: they word a LedgerFileNotice and look
 * at no exception.
 */
#include "ledger/ledger_fault.h"

#include "l10n/app_localizations.h"
#include "l10n/core_localizations.h"
#include "ledger/offline_write_exception.h"
#include "local/ledger_file_check.h"
#include "local/local_database_open_exception.h"
#include "local/sql_error.h"
#include "utils/text_language.h"

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QLocale>

namespace LedgerFault {

bool isDamage(const std::exception &error)
{
    if (const auto *sql = dynamic_cast<const SqlError *>(&error))
        return sql->indicatesDamage();
    if (const auto *open = dynamic_cast<const LocalDatabaseOpenException *>(&error))
        return open->condition() == LocalDatabaseCondition::damagedFile;
    // The cause is an exception_ptr, so this calls the overload below, which rethrows it and comes
    // back here: a wrapper within a wrapper is opened layer by layer.
    if (const auto *coded = dynamic_cast<const OfflineWriteException *>(&error))
        return coded->cause() && isDamage(coded->cause());
    return false;
}

bool isDamage(std::exception_ptr error)
{
    // rethrow_exception must not be given a null pointer, so no error is answered before the try.
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return isDamage(e);
    } catch (...) {
    }
    // Reached after the catch-all too: something thrown that is no std::exception is never damage.
    return false;
}

bool isStorageFull(const std::exception &error)
{
    // A negative code is ruled out before the comparison with SQLite's result code.
    if (const auto *sql = dynamic_cast<const SqlError *>(&error))
        return sql->code() >= 0 && sql->primaryCode() == SQLITE_FULL;
    if (const auto *open = dynamic_cast<const LocalDatabaseOpenException *>(&error))
        return open->condition() == LocalDatabaseCondition::storageFull;
    // Unlike damage, a full disk can be named by the coded error itself: its code is enough, even
    // with no cause attached.
    if (const auto *coded = dynamic_cast<const OfflineWriteException *>(&error))
        return coded->code() == QLatin1String("offline_storage_full") ||
               (coded->cause() && isStorageFull(coded->cause()));
    return false;
}

bool isStorageFull(std::exception_ptr error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return isStorageFull(e);
    } catch (...) {
    }
    return false;
}

bool isReadOnly(const std::exception &error)
{
    if (const auto *sql = dynamic_cast<const SqlError *>(&error))
        return sql->code() >= 0 && sql->primaryCode() == SQLITE_READONLY;
    // Here the file was already found read-only at the open, before a statement could fail.
    if (const auto *open = dynamic_cast<const LocalDatabaseOpenException *>(&error))
        return open->condition() == LocalDatabaseCondition::readOnly;
    if (const auto *coded = dynamic_cast<const OfflineWriteException *>(&error))
        return coded->cause() && isReadOnly(coded->cause());
    return false;
}

bool isReadOnly(std::exception_ptr error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return isReadOnly(e);
    } catch (...) {
    }
    return false;
}

// Tells the fault by the type caught, so it needs no overload for a reference. A coded error is
// followed through its cause, and a missing cause ends at the null check.
bool isMoved(std::exception_ptr error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const LedgerFileMovedException &) {
        return true;
    } catch (const OfflineWriteException &coded) {
        return isMoved(coded.cause());
    } catch (...) {
    }
    return false;
}

bool isOtherAccount(std::exception_ptr error)
{
    if (!error)
        return false;
    try {
        // Only an error of the open can carry this condition; an SqlError falls to the catch-all
        // and gives false.
        std::rethrow_exception(error);
    } catch (const LocalDatabaseOpenException &open) {
        return open.condition() == LocalDatabaseCondition::otherAccount;
    } catch (const OfflineWriteException &coded) {
        return isOtherAccount(coded.cause());
    } catch (...) {
    }
    return false;
}

// The first test that matches decides. A fault added here needs its words in storageCauseText as
// well, because the local ledger dereferences that text without a check once a code was found.
QString faultCode(std::exception_ptr error)
{
    if (isDamage(error))
        return kDatabaseDamaged;
    if (isStorageFull(error))
        return kStorageFull;
    if (isReadOnly(error))
        return kReadOnly;
    if (isMoved(error))
        return kMoved;
    if (isOtherAccount(error))
        return kOtherAccount;
    return QString();
}

std::optional<QString> storageCauseText(const AppLocalizations &l10n, std::exception_ptr error)
{
    if (isDamage(error))
        return l10n.core().databaseDamaged();
    if (isStorageFull(error))
        return l10n.core().storageFull();
    if (isReadOnly(error))
        return l10n.core().ledgerReadOnly();
    if (isMoved(error))
        return l10n.core().ledgerMoved();
    if (isOtherAccount(error))
        return l10n.core().ledgerOtherAccount();
    return std::nullopt;
}

QString noticeTitle(const AppLocalizations &l10n, const LedgerFileNotice &notice)
{
    switch (notice.kind) {
    case LedgerFileNotice::Kind::readOnly:
        return l10n.core().ledgerReadOnlyTitle();
    case LedgerFileNotice::Kind::otherAccount:
        return l10n.core().ledgerOtherAccountTitle();
    // Both kinds share the set-aside title below; only noticeText tells them apart.
    case LedgerFileNotice::Kind::empty:
    case LedgerFileNotice::Kind::damaged:
        break;
    }
    return l10n.core().ledgerSetAsideTitle();
}

QString noticeText(const AppLocalizations &l10n, const LedgerFileNotice &notice)
{
    const QString file = QDir::toNativeSeparators(notice.keptAs);
    switch (notice.kind) {
    case LedgerFileNotice::Kind::readOnly:
        return l10n.core().ledgerReadOnly();
    case LedgerFileNotice::Kind::otherAccount:
        return l10n.core().ledgerOtherAccount();
    case LedgerFileNotice::Kind::empty:
        return l10n.core().ledgerEmptySetAside(file);
    case LedgerFileNotice::Kind::damaged:
        break;
    }
    // A count of zero is still a known count and gets the counted sentence; only an absent count
    // gets the unreadable one.
    const QString pending =
        notice.pendingOperations
            ? localDigits(l10n.textLanguage(),
                          l10n.core().ledgerPendingKept(*notice.pendingOperations))
            : l10n.core().ledgerPendingUnreadable();
    return l10n.core().ledgerDamagedSetAside(file) + QLatin1Char(' ') + pending;
}

} // namespace LedgerFault

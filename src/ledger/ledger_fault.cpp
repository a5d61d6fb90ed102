#include "ledger/ledger_fault.h"

#include "l10n/app_localizations.h"
#include "l10n/core_localizations.h"
#include "ledger/offline_write_exception.h"
#include "local/local_database_open_exception.h"
#include "local/sql_error.h"

#include <QLocale>

namespace LedgerFault {

bool isDamage(const std::exception &error)
{
    if (const auto *sql = dynamic_cast<const SqlError *>(&error))
        return sql->indicatesDamage();
    if (const auto *open = dynamic_cast<const LocalDatabaseOpenException *>(&error))
        return open->condition() == LocalDatabaseCondition::damagedFile;
    if (const auto *coded = dynamic_cast<const OfflineWriteException *>(&error))
        return coded->cause() && isDamage(coded->cause());
    return false;
}

bool isDamage(std::exception_ptr error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return isDamage(e);
    } catch (...) {
    }
    return false;
}

QVariantMap damagedAnswer()
{
    // The root keeps the default locale on the language the screens show.
    const AppLocalizations l10n = AppLocalizations::forLocale(QLocale());
    return QVariantMap{{QStringLiteral("success"), false},
                       {QStringLiteral("code"), kDatabaseDamaged},
                       {QStringLiteral("message"), l10n.core().databaseDamaged()}};
}

} // namespace LedgerFault

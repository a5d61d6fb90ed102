/*
 * Turns the exception of a failed sync into the text to show, by rethrowing it and sorting it by
 * type, then by code and status. The first match wins, so a failure that is both a device approval
 * failure and a 401 is told as the former.
 */
#include "providers/manual_sync_outcome.h"

#include "l10n/core_localizations.h"
#include "ledger/ledger_fault.h"
#include "sync/workspace_sync_exception.h"

namespace ManualSyncOutcome {

QString nextStep(const AppLocalizations &texts, std::exception_ptr error)
{
    try {
        // Rethrowing a null pointer is undefined behaviour, so a null error skips the handlers and
        // gets the plain connection text at the end, as does an exception of another type.
        if (error)
            std::rethrow_exception(error);
    } catch (const WorkspaceSyncException &failure) {
        QString step;
        // A pass that stopped on this computer's storage needs no connection check.
        if (failure.code() == LedgerFault::kStorageFull)
            step = texts.core().storageFull();
        else if (failure.code() == LedgerFault::kDatabaseDamaged)
            step = texts.core().databaseDamaged();
        else if (failure.code() == LedgerFault::kReadOnly)
            step = texts.core().ledgerReadOnly();
        else if (failure.code() == LedgerFault::kMoved)
            step = texts.core().ledgerMoved();
        else if (failure.isDeviceApprovalFailure())
            step = texts.syncDeviceApprovalRequired();
        else if (failure.httpStatus() == 401)
            step = texts.syncSessionExpired();
        else if (failure.isServerContractFailure())
            step = texts.syncServerUpdateRequired();
        else
            step = texts.checkConnectionAndRetry();
        return step + QLatin1Char('\n') + texts.syncDiagnosticCode(failure.diagnosticCode());
    } catch (...) {
    }
    return texts.checkConnectionAndRetry();
}

} // namespace ManualSyncOutcome

#include "providers/manual_sync_outcome.h"

#include "sync/workspace_sync_exception.h"

namespace ManualSyncOutcome {

QString nextStep(const AppLocalizations &texts, std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const WorkspaceSyncException &failure) {
        QString step;
        if (failure.isDeviceApprovalFailure())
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

/*
 * Picks the sentence for a failed load: two fault codes, compared exactly, have their own text,
 * and any other value takes the general one.
 */
#include "l10n/load_failure_text.h"

#include "l10n/app_localizations.h"
#include "l10n/client_report_localizations.h"
#include "l10n/core_localizations.h"

QString loadFailureText(const AppLocalizations &l10n, const QString &faultCode)
{
    if (faultCode == QLatin1String("DATABASE_DAMAGED"))
        return l10n.core().databaseDamaged();
    if (faultCode == QLatin1String("OTHER_ACCOUNT"))
        return l10n.core().ledgerOtherAccount();
    return l10n.clientReport().dataLoadFailed();
}

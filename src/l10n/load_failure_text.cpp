#include "l10n/load_failure_text.h"

#include "l10n/app_localizations.h"
#include "l10n/client_report_localizations.h"
#include "l10n/core_localizations.h"

QString loadFailureText(const AppLocalizations &l10n, bool damaged)
{
    return damaged ? l10n.core().databaseDamaged() : l10n.clientReport().dataLoadFailed();
}

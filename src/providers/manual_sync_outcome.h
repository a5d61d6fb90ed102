// What the dashboard tells the accountant after a manual sync failed: the next step, chosen by
// the kind of failure, and the diagnostic line of a sync failure.
#pragma once

#include "l10n/app_localizations.h"

#include <QString>

#include <exception>

namespace ManualSyncOutcome {

// The first rule that holds: not a sync failure (connection text alone); a full disk, a
// damaged ledger file, one that may only be read or one moved away (their own words); device not approved;
// HTTP 401; the server's contract; any other sync failure (connection text). Each sync
// failure's text is followed by a line break and its diagnostic line.
QString nextStep(const AppLocalizations &texts, std::exception_ptr error);

} // namespace ManualSyncOutcome

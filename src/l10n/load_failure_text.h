// The words for a page whose load failed: a ledger file that could not be read for what it is
// (damaged, so a backup can restore it; of another user account) is named as such, anything
// else is the load that did not succeed.
#pragma once

#include <QString>

class AppLocalizations;

// faultCode: the ledger file fault behind the failure ("DATABASE_DAMAGED", "OTHER_ACCOUNT", ...),
// empty when there was none.
QString loadFailureText(const AppLocalizations &l10n, const QString &faultCode);

// The words for a page whose load failed: a damaged ledger file is named as such (a backup can
// restore it), anything else is the load that did not succeed.
#pragma once

#include <QString>

class AppLocalizations;

QString loadFailureText(const AppLocalizations &l10n, bool damaged);

// Texts of the client archive screens; those screens add their keys to the "archive"
// section of the text tables and to the key list here.
#pragma once

#include "l10n/localization_group.h"

#include <QList>
#include <utility>

// clang-format off
#define VANDRIMEL_ARCHIVE_TEXTS(X) \
    X(retry) \
    X(archiveTitle) \
    X(archivedPeriods) \
    X(closedAccounts) \
    X(noArchivedPeriods) \
    X(noClosedAccounts) \
    X(transactionNumber) \
    X(archivedDate) \
    X(closedDate) \
    X(reasonLabel) \
    X(noReason) \
    X(actorLabel) \
    X(deviceLabel) \
    X(approvedDevice) \
    X(restorePeriod) \
    X(restoreAccount) \
    X(permanentlyDelete) \
    X(restoreAccountPeriod) \
    X(restoreClientAccount) \
    X(restorePeriodExplanation) \
    X(restoreClientExplanation) \
    X(confirm) \
    X(permanentDeleteWarning) \
    X(accountantPassword) \
    X(twoFactorCode) \
    X(continuePermanentDelete) \
    X(absolutelySure) \
    X(permanentDeleteFinalWarning) \
    X(operationSucceeded) \
    X(identityVerificationFailed) \
    X(permanentDeleteFailed)
// clang-format on

class ArchiveLocalizations : public LocalizationGroup
{
public:
    explicit ArchiveLocalizations(const AppLocalizations &catalogue);

#define VANDRIMEL_DECLARE_TEXT(key) QString key() const;
    VANDRIMEL_ARCHIVE_TEXTS(VANDRIMEL_DECLARE_TEXT)
#undef VANDRIMEL_DECLARE_TEXT

    QString clientLine(const QString &name) const;
    QString affectedArchivedPeriod(const QString &date) const;
    QString closedDateLine(const QString &date) const;
    QString transactionCountLine(const QString &count) const;
    QString closingBalanceLine(const QString &balances) const;
    QString typeClientName(const QString &name) const;

    // Every key of the group's table section, and the builders with their argument names.
    static QStringList keys();
    static QList<std::pair<QString, QStringList>> builderArguments();
};

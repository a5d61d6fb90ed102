// Texts of the accountant's period report.
#pragma once

#include "l10n/localization_group.h"

#include <QList>
#include <utility>

// clang-format off
#define VANDRIMEL_REPORT_TEXTS(X) \
    X(reportAllCurrencies) \
    X(reportAllDates) \
    X(reportApply) \
    X(reportAutoRefresh) \
    X(reportAutoRefreshDisabled) \
    X(reportAutoRefreshEnabled) \
    X(reportChooseCurrencies) \
    X(reportChooseCurrenciesLabel) \
    X(reportChooseDate) \
    X(reportClearDate) \
    X(reportConfirmedTransactions) \
    X(reportConnectionFailed) \
    X(reportCreatePdf) \
    X(reportDismissWarning) \
    X(reportEmpty) \
    X(reportFinancialDetails) \
    X(reportLoadFailed) \
    X(reportNoPending) \
    X(reportPdfConfirm) \
    X(reportPdfExport) \
    X(reportPendingCardGuidance) \
    X(reportPendingTransactions) \
    X(reportRemaining) \
    X(reportRetry) \
    X(reportScope) \
    X(reportTitle) \
    X(reportTotalCommission) \
    X(reportTotalDeposits) \
    X(reportTotalWithdrawals) \
    X(reportTransactionUpdated)
// clang-format on

class ReportLocalizations : public LocalizationGroup
{
public:
    explicit ReportLocalizations(const AppLocalizations &catalogue);

#define VANDRIMEL_DECLARE_TEXT(key) QString key() const;
    VANDRIMEL_REPORT_TEXTS(VANDRIMEL_DECLARE_TEXT)
#undef VANDRIMEL_DECLARE_TEXT

    // Text builders: integers in Latin digits without grouping.
    QString reportAccountantName(const QString &name) const;
    QString reportBetween(const QString &from, const QString &to) const;
    QString reportDateRange(const QString &range) const;
    QString reportFrom(const QString &date) const;
    QString reportPendingNotice(qint64 count) const;
    QString reportShopName(const QString &name) const;
    QString reportTransactionsCount(qint64 count) const;
    QString reportUntil(const QString &date) const;
    // The account-period scope by its name: "current", "archived", anything else all periods.
    QString reportPeriodScope(const QString &scope) const;

    // Every key of the group's table section, and the builders with their argument names.
    static QStringList keys();
    static QList<std::pair<QString, QStringList>> builderArguments();
};

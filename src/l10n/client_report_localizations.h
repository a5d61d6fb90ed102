// Texts of the client statement, the client home's currency cards and the receipt image.
#pragma once

#include "l10n/localization_group.h"

#include <QList>
#include <utility>

// clang-format off
#define VANDRIMEL_CLIENT_REPORT_TEXTS(X) \
    X(accountantFallback) \
    X(accountLabel) \
    X(addressLabel) \
    X(clientDataLoadFailed) \
    X(clientFallback) \
    X(clientNameLabel) \
    X(clientPhoneLabel) \
    X(clientReportScope) \
    X(clientReportsTitle) \
    X(creditor) \
    X(dataLoadFailed) \
    X(dateAndTime) \
    X(dateLabel) \
    X(debtor) \
    X(descriptionLabel) \
    X(fatherNameLabel) \
    X(filteredSummaryNotice) \
    X(generatedByVandriMel) \
    X(joinedDateLabel) \
    X(nationalIdLabel) \
    X(netBalanceLabel) \
    X(noClientFound) \
    X(noPendingTransactions) \
    X(noteLabel) \
    X(noTransactionFound) \
    X(notRecorded) \
    X(receiverAmountLabel) \
    X(receiverLabel) \
    X(searchClient) \
    X(selectClient) \
    X(selectClientPrompt) \
    X(senderLabel) \
    X(settled) \
    X(totalCommissionLabel) \
    X(totalDeposited) \
    X(totalWithdrawn) \
    X(transactionSummaryByCurrency) \
    X(unknownValue)
// clang-format on

class ClientReportLocalizations : public LocalizationGroup
{
public:
    explicit ClientReportLocalizations(const AppLocalizations &catalogue);

#define VANDRIMEL_DECLARE_TEXT(key) QString key() const;
    VANDRIMEL_CLIENT_REPORT_TEXTS(VANDRIMEL_DECLARE_TEXT)
#undef VANDRIMEL_DECLARE_TEXT

    // Text builders.
    QString allTransactionsFor(const QString &clientName) const;
    QString pendingTransactionsFor(const QString &clientName) const;
    // The heading of the receipt's amount panel: received (a deposit) or paid.
    QString transactionAmount(bool received) const;
    // The receipt's description sentence from the amount in words, the formatted amount and
    // the currency name.
    QString transactionDescription(const QString &amountInWords, const QString &amount,
                                   const QString &currency, bool received) const;

    // Every key of the group's table section, and the builders with their argument names.
    static QStringList keys();
    static QList<std::pair<QString, QStringList>> builderArguments();
};

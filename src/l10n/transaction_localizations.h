// Texts of the transaction screens, their dialogs and the receipts built from a transaction.
#pragma once

#include "l10n/localization_group.h"

#include <QList>
#include <utility>

// clang-format off
#define VANDRIMEL_TRANSACTION_TEXTS(X) \
    X(txNew) \
    X(txDate) \
    X(txMoneyRoute) \
    X(txInternalWarning) \
    X(txTypeRequired) \
    X(txSenderRequired) \
    X(txChooseSender) \
    X(txAddClient) \
    X(txReceiverRequired) \
    X(txChooseReceiver) \
    X(txSelf) \
    X(txReceiverNameRequired) \
    X(txReceiverNameHint) \
    X(txReceiverPhone) \
    X(txReceiverPhoneHint) \
    X(txAmountHint) \
    X(txCommission) \
    X(txCommissionAfghaniNotice) \
    X(txCommissionHint) \
    X(txReceivedAmount) \
    X(txStatusRequired) \
    X(txOptionalNote) \
    X(txNoteHint) \
    X(txCreate) \
    X(txValidNumber) \
    X(txEnterAmount) \
    X(txEnterReceiverName) \
    X(txSelectSender) \
    X(txSelectReceiver) \
    X(txSafeWithdrawalReceiverAmount) \
    X(txInternalReceiverClient) \
    X(txInternalTypeAutomatic) \
    X(txNegativeSafeTitle) \
    X(txNegativeSafeMessage) \
    X(txGoBack) \
    X(txContinueNegative) \
    X(txAccountReceiver) \
    X(txConnectionError) \
    X(txCreateFailed) \
    X(txCreated) \
    X(txReceiptReady) \
    X(txClose) \
    X(txShareReceipt) \
    X(txNotRecorded) \
    X(txUnknown) \
    X(txExchange) \
    X(txGeneratedBy) \
    X(txThankYou) \
    X(txNetBalance) \
    X(txNoteLabel) \
    X(txDescriptionLabel) \
    X(txAccountLabel) \
    X(txTimeLabel) \
    X(txClientReceiptTitle) \
    X(txEdit) \
    X(txSaveChanges) \
    X(txInternalLegTitle) \
    X(txInternalLegWarning) \
    X(txLegacyNoSafeEffect) \
    X(txServerConnectionError) \
    X(txEditFailed) \
    X(txContinue) \
    X(txNegativeAfterEdit)
// clang-format on

class TransactionLocalizations : public LocalizationGroup
{
public:
    explicit TransactionLocalizations(const AppLocalizations &catalogue);

#define VANDRIMEL_DECLARE_TEXT(key) QString key() const;
    VANDRIMEL_TRANSACTION_TEXTS(VANDRIMEL_DECLARE_TEXT)
#undef VANDRIMEL_DECLARE_TEXT

    // "Received amount" or "Paid amount", followed by " *" when requiredField.
    QString txAmountForType(bool received, bool requiredField = false) const;
    // The amount card's title; the paid form has its own wording in Dari.
    QString txFormAmountForType(bool received) const;
    // The refusal of an amount above the ledger's largest, which it names.
    QString txAmountTooLarge() const;
    // The refusal of a name longer than the bound, which it names.
    QString txNameTooLong() const;
    // The joining words stay even when fatherName is empty.
    QString txPersonWithFather(const QString &name, const QString &fatherName) const;
    // amount and currency are inserted as given.
    QString txReceiptDescription(const QString &amount, const QString &currency,
                                 bool received) const;

    // Every key of the group's table section, and the builders with their argument names.
    static QStringList keys();
    static QList<std::pair<QString, QStringList>> builderArguments();
};

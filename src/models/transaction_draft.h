// What the transaction form sends to the ledger to record or edit a transaction: the parties,
// the amounts as read from the fields, the route, the status and the note. Nothing here is read
// again from keys: the form fills it once and the ledger turns it into the stored row.
#pragma once

#include "models/currency.h"
#include "models/money_route.h"
#include "models/receiver_type.h"
#include "models/status.h"
#include "models/transaction_type.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

struct TransactionDraft
{
    // The moment of the transaction; an invalid one is refused by the ledger.
    QDateTime dateTime;
    TransactionType type = TransactionType::Withdrawal;
    QString senderId;
    QString senderName;
    std::optional<QString> receiverId;
    std::optional<QString> receiverName;
    ReceiverType receiverType = ReceiverType::Client;
    std::optional<QString> customReceiverName;
    double senderAmount = 0;
    Currency senderCurrency = Currency::Rial;
    // Both or neither: a received amount is always in its own currency.
    std::optional<double> receiverAmount;
    std::optional<Currency> receiverCurrency;
    double commissionAmount = 0;
    std::optional<QString> receiverPhoneNumber;
    Status status = Status::Pending;
    std::optional<QString> note;
    // The language of the automatic note parts.
    QString localeName = QStringLiteral("fa");
    MoneyRoute moneyRoute = MoneyRoute::Safe;

    // The store's 18-key form: the moment as a UTC stamp, absent values as null.
    QVariantMap toStoreForm() const;

    bool operator==(const TransactionDraft &) const = default;
};

// One money movement of the ledger, read from and written to the store's row maps
// (column names of the transaction table plus the joined names of the store's reads).
// Readers are lenient about optional keys but fail on a missing date or sender currency,
// so a broken row never turns into a transaction with made-up values.
#pragma once

#include "utils/json_ordered_object.h"
#include "models/currency.h"
#include "models/money_route.h"
#include "models/receiver_type.h"
#include "models/status.h"
#include "models/transaction_type.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

struct Transaction
{
    QString id;
    QDateTime dateTime;
    TransactionType type = TransactionType::Deposit;
    QString senderId;
    std::optional<QString> receiverId;
    QString senderName;
    std::optional<QString> senderFatherName;
    std::optional<QString> receiverName;
    std::optional<QString> receiverFatherName;
    std::optional<QString> phoneNumber;
    double commissionAmount = 0; // always in afghani
    std::optional<QString> receiverPhoneNumber;
    ReceiverType receiverType = ReceiverType::Unspecified;
    std::optional<QString> customReceiverName;
    double senderAmount = 0;
    Currency senderCurrency = Currency::Rial;
    std::optional<double> receiverAmount;
    std::optional<Currency> receiverCurrency;
    Status status = Status::Pending;
    std::optional<QString> note;
    QDateTime createdAt;
    MoneyRoute moneyRoute = MoneyRoute::Legacy;
    std::optional<QString> transferGroupId;
    std::optional<QString> transferLeg; // "Sender" or "Receiver" leg of an internal transfer

    // Throws std::invalid_argument when "date_time" or "created_at" is not an ISO-8601 text,
    // "sender_currency" is not a text, or "receiver_currency" is present but not a text.
    static Transaction fromJson(const QVariantMap &json);

    // The 21 keys of jsonKeys(); receiver fields only where the receiver type carries them.
    JsonCodec::OrderedObject toJson() const;
    // The keys of toJson in their written order (a QVariantMap keeps its own order).
    static const QStringList &jsonKeys();

    // Solar date with the Dari month name, e.g. "۲ حمل ۱۴۰۳".
    QString formattedDate() const;
    // "۱,۵۰۰ افغانی": whole amount with separators, Persian digits, Persian currency name.
    QString formattedSenderAmount() const;
    // As above for the receiver's side; "---" where amount or currency is missing.
    QString formattedReceiverAmount() const;
    QColor statusColor() const;

    bool operator==(const Transaction &) const = default;
};

// Trims text and removes a leading "receiver" label (Dari, English or Pashto) with its
// colon; nothing stays nothing.
std::optional<QString> stripReceiverLabel(const std::optional<QString> &text);

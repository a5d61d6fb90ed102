// One stored transaction of a client's pages (the statement and the per-client balance sums),
// read once from the store's row. Rows reach the store from other devices too, so the reading
// is lenient where a strict one would hide a row: texts stay as they were kept (a type,
// status or currency the application does not know is still listed, and counts nowhere), and
// an amount kept as text ("1,250", Persian digits) is the number it shows.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

struct ClientTransactionRow
{
    std::optional<QString> id;
    // The stored stamp as kept; empty when there is none.
    QString dateTime;
    std::optional<QString> createdAt;
    // "Deposit", "Withdrawal", or whatever the row holds.
    std::optional<QString> type;
    // Only "Confirmed" is confirmed.
    std::optional<QString> status;
    std::optional<QString> senderId;
    std::optional<QString> receiverId;
    std::optional<QString> senderName;
    std::optional<QString> senderFatherName;
    std::optional<QString> receiverName;
    std::optional<QString> receiverFatherName;
    std::optional<QString> receiverType;
    std::optional<QString> customReceiverName;
    std::optional<QString> receiverPhoneNumber;
    std::optional<QString> note;
    // None when absent or unreadable.
    std::optional<double> senderAmount;
    std::optional<double> receiverAmount;
    std::optional<double> commissionAmount;
    // Wire names as kept ("Afghani", ...), untrimmed.
    std::optional<QString> senderCurrency;
    std::optional<QString> receiverCurrency;
    std::optional<QString> moneyRoute;
    std::optional<QString> transferGroupId;
    std::optional<QString> transferLeg;
    std::optional<QString> voidedAt;
    std::optional<QString> deletedAt;

    // A row of the store's client transaction read ("id" is the row's transaction id).
    static ClientTransactionRow fromStoreRow(const QVariantMap &row);
    // The row again in the store's keys, for readers of a whole stored row (a receipt's
    // transaction, the statement PDF's receiver column). Absent values are null.
    QVariantMap toStoreRow() const;

    // A stored amount: numbers as they are; texts with Latin, Persian or Arabic-Indic digits
    // and "," or "٬" between groups read; anything else none.
    static std::optional<double> readAmount(const QVariant &value);

    bool operator==(const ClientTransactionRow &) const = default;
};

// One of the signed-in client's own transactions as the client portal's service lists them,
// read once where the answer enters. The client's home turns these into its display rows and
// per-currency figures.
//
// Every value is first taken as the service sent a text or a number, anything else as its text
// form. Amounts follow a strict rule: a number, or a text that parses as a plain decimal
// number; "1,500", Persian digits and words count 0.
#pragma once

#include "models/portal_id.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

struct ClientPortalTransaction
{
    std::optional<QString> id;
    // Exactly "Confirmed" is confirmed.
    std::optional<QString> status;
    // As sent ("Deposit", "withdrawal", ...); none when absent.
    std::optional<QString> type;
    PortalId senderId;
    PortalId receiverId;
    double senderAmount = 0;
    // None when the service sent none.
    std::optional<double> receiverAmount;
    double commissionAmount = 0;
    // Wire names as sent ("Afghani", ...).
    std::optional<QString> senderCurrency;
    std::optional<QString> receiverCurrency;
    // The stamp's text; empty when there is none.
    QString dateTime;
    std::optional<QString> senderName;
    std::optional<QString> receiverName;
    // Empty when absent.
    QString customReceiverName;
    QString note;
    std::optional<QString> receiverPhoneNumber;

    static ClientPortalTransaction fromJson(const QVariantMap &json);
    // One record per entry, in order; an entry that is no object reads as a record of nothing.
    static QList<ClientPortalTransaction> readList(const QVariantList &list);

    // Absent 0; a number its value; a text parsed as a decimal (sign, fraction, exponent),
    // else 0.
    static double parseAmount(const QVariant &value);

    bool operator==(const ClientPortalTransaction &) const = default;
};

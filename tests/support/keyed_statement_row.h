// A statement row under the names tests give its fields ("type", "amount", "receiver_amount",
// "status"), so a case of a data table lists only the fields it is about. A field the row
// does not have is null.
#pragma once

#include "models/statement_row.h"

#include <QVariantMap>

inline QVariantMap keyedStatementRow(const StatementRow &row)
{
    const auto orNull = [](const auto &value) { return value ? QVariant(*value) : QVariant(); };
    return {
        {QStringLiteral("id"), row.id},
        {QStringLiteral("date"), row.date},
        {QStringLiteral("type"), row.type},
        {QStringLiteral("amount"), row.amount},
        {QStringLiteral("currency"), row.currency},
        {QStringLiteral("status"), row.statusText()},
        {QStringLiteral("status_color"), row.statusColour()},
        {QStringLiteral("sender_name"), row.senderName},
        {QStringLiteral("receiver_name"), row.receiverName},
        {QStringLiteral("note"), row.note},
        {QStringLiteral("raw_date"), row.rawDate},
        {QStringLiteral("raw_type"), orNull(row.rawType)},
        {QStringLiteral("is_sent"), row.isSent},
        {QStringLiteral("is_receiver"), row.isReceiver},
        {QStringLiteral("perspective_currency"), orNull(row.perspectiveCurrency)},
        {QStringLiteral("used_sender_amount_fallback"), row.usedSenderAmountFallback},
        {QStringLiteral("sender_amount"), row.senderAmount},
        {QStringLiteral("sender_currency"), orNull(row.senderCurrency)},
        {QStringLiteral("receiver_amount"), orNull(row.receiverAmount)},
        {QStringLiteral("receiver_currency"), orNull(row.receiverCurrency)},
        {QStringLiteral("receiver_phone_number"), orNull(row.receiverPhoneNumber)},
        {QStringLiteral("commission_amount"), row.commissionAmount},
    };
}

// One row of a client's statement as its pages show it: the accountant's statement of a client
// and the client's own home list both write their rows in this record, so the lists, the
// filters, the totals and the statement PDF read one set of fields.
#pragma once

#include "models/client_transaction_row.h"

#include <QColor>
#include <QString>

#include <optional>

struct StatementRow
{
    // The stored transaction's id; "unknown" when the row had none.
    QString id;
    // The solar day of the stamp, or the page's text for a row without a readable date.
    QString date;
    // "رسید" (the client received or deposited), "برد" (the client paid) or "نامشخص".
    QString type;
    // The amount and currency from the client's side; currency is the Persian name.
    double amount = 0;
    QString currency;
    bool confirmed = false;
    QString senderName;
    QString receiverName;
    QString note;
    // The stored stamp as kept; empty when there is none.
    QString rawDate;
    // The stored type in lower case; none when the row had none.
    std::optional<QString> rawType;
    bool isSent = false;
    bool isReceiver = false;
    // The currency wire name of amount (the accountant's statement only).
    std::optional<QString> perspectiveCurrency;
    bool usedSenderAmountFallback = false;
    double senderAmount = 0;
    std::optional<QString> senderCurrency;
    // None when nothing received is recorded.
    std::optional<double> receiverAmount;
    std::optional<QString> receiverCurrency;
    std::optional<QString> receiverPhoneNumber;
    double commissionAmount = 0;
    // The stored transaction the row was written from: the accountant's statement edits,
    // deletes and sends receipts of it. The client's home has none.
    std::optional<ClientTransactionRow> stored;

    // The status texts: "تکمیل شده" and "در انتظار".
    static QString confirmedText();
    static QString pendingText();
    QString statusText() const;
    QColor statusColour() const;
    // A receipt or a deposit: money that came in.
    bool isIncoming() const;

    bool operator==(const StatementRow &) const = default;
};

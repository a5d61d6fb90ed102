// Transactions the tests record through the ledger, as the transaction form would send them.
#pragma once

#include "models/transaction_draft.h"

#include <QDateTime>
#include <QString>

namespace LedgerDrafts {

// A confirmed Safe deposit by clientId ("Ahmad") to the shop, in English, without a note.
inline TransactionDraft deposit(const QString &clientId, double amount,
                                Currency currency = Currency::Afghani,
                                QDateTime at = QDateTime(QDate(2026, 3, 21), QTime(10, 0), Qt::UTC))
{
    TransactionDraft draft;
    draft.dateTime = at;
    draft.type = TransactionType::Deposit;
    draft.senderId = clientId;
    draft.senderName = QStringLiteral("Ahmad");
    draft.receiverType = ReceiverType::Other;
    draft.customReceiverName = QStringLiteral("Shop");
    draft.senderAmount = amount;
    draft.senderCurrency = currency;
    draft.status = Status::Confirmed;
    draft.note = QString(QLatin1String(""));
    draft.localeName = QStringLiteral("en");
    draft.moneyRoute = MoneyRoute::Safe;
    return draft;
}

} // namespace LedgerDrafts

// The note stored with a transaction: the user's own text plus automatic lines, a notice on
// every pending transaction that it does not count in balances, and a line naming both
// clients on the legs of an internal transfer. Earlier automatic lines are removed before
// new ones are added, so editing or confirming never piles them up.
#pragma once

#include <QString>

#include <optional>

class PendingTransactionNoteService
{
public:
    // The note to store for a new transaction or transfer leg. languageCode starting with
    // "en" is English, "ps" Pashto, anything else Dari; route and status are wire names.
    static std::optional<QString> forTransaction(const QString &languageCode,
                                                 const QString &moneyRoute,
                                                 const QString &receiverName,
                                                 const QString &senderName, const QString &status,
                                                 const QString &note);

    // The note after an edit: notices removed, the notice of a pending status added;
    // nothing when no text is left.
    static std::optional<QString> normalize(const QString &languageCode, const QString &note,
                                            const QString &status);

    static QString automaticNoticeFor(const QString &languageCode);
    static QString automaticTransferDescription(const QString &languageCode,
                                                const QString &receiverName,
                                                const QString &senderName);
};

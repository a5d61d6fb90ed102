/*
 * Decides from whose side a transaction is shown to the client whose statement is open, and with
 * which amount and currency. forClientReport settles this for a receipt and refuses when the
 * client does not belong to the transaction or the receiver's data is incomplete.
 * amountForClientReportRow does it for a statement row and is more lenient, falling back to the
 * sender's values. The functions keep no state and work only on their arguments.
 */
#include "documents/receipt_side_rules.h"

namespace {

const QString kFatherJoin = QStringLiteral(" ولد ");

// Makes an absent text and a blank one the same, so the id comparisons below need only one test
// for "not given".
QString trimmedOrEmpty(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

} // namespace

ClientReportReceiptPerspectiveResolution
ReceiptPerspectiveService::forClientReport(const QString &selectedName,
                                           const std::optional<QString> &selectedClientId,
                                           const Transaction &transaction)
{
    const QString s = trimmedOrEmpty(selectedClientId);
    const QString r = trimmedOrEmpty(transaction.receiverId);
    const QString d = transaction.senderId.trimmed();

    ClientReportReceiptPerspectiveResolution resolution;
    // A selected id that matches neither side is refused before anything else. An absent id passes
    // and ends in the sender's view.
    if (!s.isEmpty() && s != d && s != r) {
        resolution.failure = ClientReportReceiptPerspectiveFailure::staleSelectedClient;
        return resolution;
    }

    // Worked out for each transaction but used only in the receiver's view, so missing receiver
    // data does not stop a sender's receipt.
    const bool receiverSideComplete = transaction.receiverType == ReceiverType::Client
                                      && !r.isEmpty() && transaction.receiverAmount
                                      && *transaction.receiverAmount > 0
                                      && transaction.receiverCurrency.has_value();
    // With sender A and receiver B, selecting B gives the receiver's view. Selecting A, or nobody,
    // gives the sender's, and so does a transaction where both ids are the same.
    const bool receiverView = d != r && !s.isEmpty() && s == r;

    if (receiverView) {
        if (!receiverSideComplete) {
            resolution.failure = ClientReportReceiptPerspectiveFailure::incompleteReceiverSide;
            return resolution;
        }
        ClientReportReceiptPerspective p;
        p.clientId = r;
        p.displayName = selectedName.trimmed();
        // The name falls back in steps: the statement's name, then the transaction's receiver
        // name, then the sender's name.
        if (p.displayName.isEmpty()) {
            const QString receiverName = trimmedOrEmpty(transaction.receiverName);
            p.displayName = receiverName.isEmpty() ? transaction.senderName : receiverName;
        }
        p.isDeposit = true;
        p.amount = *transaction.receiverAmount;
        p.currency = *transaction.receiverCurrency;
        p.isReceiverPerspective = true;
        resolution.perspective = p;
        return resolution;
    }

    ClientReportReceiptPerspective p;
    p.clientId = transaction.senderId;
    const QString father = trimmedOrEmpty(transaction.senderFatherName);
    p.displayName = father.isEmpty() ? transaction.senderName
                                     : transaction.senderName + kFatherJoin + *transaction.senderFatherName;
    // The transaction type decides the direction only here; in the receiver's view the money
    // counts as a deposit whatever the type.
    p.isDeposit = transaction.type == TransactionType::Deposit;
    p.amount = transaction.senderAmount;
    p.currency = transaction.senderCurrency;
    p.isReceiverPerspective = false;
    resolution.perspective = p;
    return resolution;
}

ClientReportAmountPerspective ReceiptPerspectiveService::amountForClientReportRow(
    bool isReceiver, bool isSender, const ClientTransactionRow &row)
{
    const auto currencyOf = [](const std::optional<QString> &text) -> std::optional<QString> {
        return text ? rowCurrency(*text) : std::nullopt;
    };
    const double senderAmount = row.senderAmount.value_or(0);
    const std::optional<QString> senderCurrency = currencyOf(row.senderCurrency);

    // Starts with the sender's values, which stay in place unless the row is the receiver's alone.
    // A row where the client is both sender and receiver keeps them too.
    ClientReportAmountPerspective result;
    result.amount = senderAmount;
    result.currency = senderCurrency;
    if (isReceiver && !isSender) {
        const double receiverAmount = row.receiverAmount.value_or(0);
        const std::optional<QString> receiverCurrency = currencyOf(row.receiverCurrency);
        if (receiverAmount > 0) {
            result.amount = receiverAmount;
            // An amount of 500 with a blank receiver currency is shown as 500 in the sender's
            // currency.
            result.currency = receiverCurrency ? receiverCurrency : senderCurrency;
        } else {
            // Tells the caller that the amount is the sender's although the client is the
            // receiver, because the row has no positive receiver amount.
            result.senderAmountFallback = true;
        }
    }
    return result;
}

QString ReceiptPerspectiveService::failureMessage(ClientReportReceiptPerspectiveFailure failure)
{
    switch (failure) {
    case ClientReportReceiptPerspectiveFailure::incompleteReceiverSide:
        return QStringLiteral("جزئیات مبلغ یا ارز گیرنده کامل نیست. رسید ارسال نشد.");
    case ClientReportReceiptPerspectiveFailure::staleSelectedClient:
        return QStringLiteral(
            "این معامله به حساب مشتری انتخاب\u200Cشده تعلق ندارد. دوباره تلاش کنید.");
    }
    // Reached only by a value outside the enumerators; both known failures return above.
    return {};
}

double ReceiptPerspectiveService::rowAmount(const QVariant &value)
{
    return ClientTransactionRow::readAmount(value).value_or(0);
}

std::optional<QString> ReceiptPerspectiveService::rowCurrency(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

#include "documents/receipt_side_rules.h"

#include "utils/value_readers.h"

#include <cmath>

namespace {

const QString kFatherJoin = QStringLiteral(" ولد ");

QString trimmedOrEmpty(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

using ValueReaders::isNumber;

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
    if (!s.isEmpty() && s != d && s != r) {
        resolution.failure = ClientReportReceiptPerspectiveFailure::staleSelectedClient;
        return resolution;
    }

    const bool receiverSideComplete = transaction.receiverType == ReceiverType::Client
                                      && !r.isEmpty() && transaction.receiverAmount
                                      && *transaction.receiverAmount > 0
                                      && transaction.receiverCurrency.has_value();
    const bool receiverView = d != r && !s.isEmpty() && s == r;

    if (receiverView) {
        if (!receiverSideComplete) {
            resolution.failure = ClientReportReceiptPerspectiveFailure::incompleteReceiverSide;
            return resolution;
        }
        ClientReportReceiptPerspective p;
        p.clientId = r;
        p.displayName = selectedName.trimmed();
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
    p.isDeposit = transaction.type == TransactionType::Deposit;
    p.amount = transaction.senderAmount;
    p.currency = transaction.senderCurrency;
    p.isReceiverPerspective = false;
    resolution.perspective = p;
    return resolution;
}

ClientReportAmountPerspective ReceiptPerspectiveService::amountForClientReportRow(
    bool isReceiver, bool isSender, const QVariantMap &row)
{
    const double senderAmount = rowAmount(row.value(QStringLiteral("sender_amount")));
    const std::optional<QString> senderCurrency =
        rowCurrency(row.value(QStringLiteral("sender_currency")));

    ClientReportAmountPerspective result;
    result.amount = senderAmount;
    result.currency = senderCurrency;
    if (isReceiver && !isSender) {
        const double receiverAmount = rowAmount(row.value(QStringLiteral("receiver_amount")));
        const std::optional<QString> receiverCurrency =
            rowCurrency(row.value(QStringLiteral("receiver_currency")));
        if (receiverAmount > 0) {
            result.amount = receiverAmount;
            result.currency = receiverCurrency ? receiverCurrency : senderCurrency;
        } else {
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
    return {};
}

double ReceiptPerspectiveService::rowAmount(const QVariant &value)
{
    if (isNumber(value))
        return value.toDouble();
    QString text = value.isValid() && !value.isNull() ? value.toString().trimmed() : QString();
    QString cleaned;
    cleaned.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x06F0 && u <= 0x06F9)
            cleaned.append(QChar(u'0' + (u - 0x06F0)));
        else if (u >= 0x0660 && u <= 0x0669)
            cleaned.append(QChar(u'0' + (u - 0x0660)));
        else if (u == u',' || u == 0x066C)
            continue;
        else
            cleaned.append(c);
    }
    bool ok = false;
    const double parsed = cleaned.toDouble(&ok);
    return ok && std::isfinite(parsed) ? parsed : 0;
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

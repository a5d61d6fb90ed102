// Whose receipt a client statement sends: a transaction touches up to two clients, and the
// statement shows it from the point of view of the one whose statement is open. Money that
// client received is a deposit for them, in the receiver's amount and currency.
#pragma once

#include "models/client_transaction_row.h"
#include "models/currency.h"
#include "models/transaction.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

struct ClientReportReceiptPerspective
{
    QString clientId;
    QString displayName;
    bool isDeposit = false;
    double amount = 0;
    Currency currency = Currency::Rial;
    bool isReceiverPerspective = false;
};

enum class ClientReportReceiptPerspectiveFailure { staleSelectedClient, incompleteReceiverSide };

// Exactly one of the two is present.
struct ClientReportReceiptPerspectiveResolution
{
    std::optional<ClientReportReceiptPerspective> perspective;
    std::optional<ClientReportReceiptPerspectiveFailure> failure;
};

struct ClientReportAmountPerspective
{
    double amount = 0;
    std::optional<QString> currency;
    bool senderAmountFallback = false;
};

class ReceiptPerspectiveService
{
public:
    // selectedName: the statement's display name of its client; selectedClientId may be absent.
    static ClientReportReceiptPerspectiveResolution
    forClientReport(const QString &selectedName, const std::optional<QString> &selectedClientId,
                    const Transaction &transaction);

    // isReceiver / isSender: the row's receiver / sender id equals the selected client's id.
    static ClientReportAmountPerspective amountForClientReportRow(bool isReceiver, bool isSender,
                                                                  const ClientTransactionRow &row);

    // The error shown by the statement when a receipt is refused.
    static QString failureMessage(ClientReportReceiptPerspectiveFailure failure);

    // Row value readers: numbers as they are; text with Persian or Arabic-Indic digits and
    // thousands separators parsed; anything unreadable is 0 / none.
    static double rowAmount(const QVariant &value);
    static std::optional<QString> rowCurrency(const QVariant &value);
};

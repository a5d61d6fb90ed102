#include "documents/client_report_pdf.h"

#include "documents/statement_pdf_document.h"

#include <stdexcept>

namespace ClientReportPdf {

QCoro::Task<void> export_(Exporter exporter, QObject *context, ClientReportPdfRequest request)
{
    if (!exporter)
        throw std::runtime_error("PDF documents are not available in this build.");
    QCoro::Task<void> run = exporter(context, std::move(request));
    co_await std::move(run);
}

StatementPdfInput toStatementPdfInput(ClientReportPdfRequest request)
{
    StatementPdfInput input;
    input.rows.reserve(request.rows.size());
    for (const StatementRow &row : std::as_const(request.rows))
        input.rows.append(documentRow(row));
    input.accountantName = std::move(request.accountantName);
    input.accountantAddress = std::move(request.accountantAddress);
    input.accountantPhone = std::move(request.accountantPhone);
    input.shopName = std::move(request.shopName);
    input.startDate = std::move(request.startDate);
    input.endDate = std::move(request.endDate);
    input.periodScopeLabel = std::move(request.periodScopeLabel);
    input.clientName = std::move(request.clientName);
    if (!request.clientPhone.trimmed().isEmpty())
        input.clientPhone = std::move(request.clientPhone);
    input.clientFatherName = std::move(request.clientFatherName);
    return input;
}

QVariantMap documentRow(const StatementRow &row)
{
    const auto orNull = [](const auto &value) {
        return value ? QVariant(*value) : QVariant();
    };
    QVariantMap map{
        {QStringLiteral("id"), row.id},
        {QStringLiteral("date"), row.date},
        {QStringLiteral("type"), row.type},
        {QStringLiteral("amount"), row.amount},
        {QStringLiteral("currency"), row.currency},
        {QStringLiteral("status"), row.statusText()},
        {QStringLiteral("sender_name"), row.senderName},
        {QStringLiteral("receiver_name"), row.receiverName},
        {QStringLiteral("status_color"), row.statusColour()},
        {QStringLiteral("note"), row.note},
        {QStringLiteral("raw_date"), row.rawDate},
        {QStringLiteral("raw_type"), orNull(row.rawType)},
        {QStringLiteral("is_sent"), row.isSent},
        {QStringLiteral("is_receiver"), row.isReceiver},
        {QStringLiteral("sender_amount"), row.senderAmount},
        {QStringLiteral("sender_currency"), orNull(row.senderCurrency)},
        {QStringLiteral("receiver_amount"), orNull(row.receiverAmount)},
        {QStringLiteral("receiver_currency"), orNull(row.receiverCurrency)},
        {QStringLiteral("receiver_phone_number"), orNull(row.receiverPhoneNumber)},
        {QStringLiteral("commission_amount"), row.commissionAmount},
    };
    // The receiver column reads the stored row's receiver; the home's rows carry none.
    if (row.stored) {
        map.insert(QStringLiteral("raw_transaction"), row.stored->toStoreRow());
        map.insert(QStringLiteral("perspective_amount"), row.amount);
        map.insert(QStringLiteral("perspective_currency"), orNull(row.perspectiveCurrency));
        map.insert(QStringLiteral("used_sender_amount_fallback"), row.usedSenderAmountFallback);
    }
    return map;
}

} // namespace ClientReportPdf

/*
 * Runs a statement PDF export through the exporter the caller supplies, and turns the same request
 * into the input the statement document reads.
 */
#include "documents/client_report_pdf.h"

#include "documents/statement_pdf_document.h"

#include <stdexcept>

namespace ClientReportPdf {

QCoro::Task<void> export_(Exporter exporter, QObject *context, ClientReportPdfRequest request)
{
    if (!exporter)
        throw std::runtime_error("PDF documents are not available in this build.");
    // The exporter is a parameter of this coroutine, so it and whatever it captured stay alive
    // until the awaited task has ended.
    QCoro::Task<void> run = exporter(context, std::move(request));
    co_await std::move(run);
}

StatementPdfInput toStatementPdfInput(ClientReportPdfRequest request)
{
    StatementPdfInput input;
    input.rows = std::move(request.rows);
    input.accountantName = std::move(request.accountantName);
    input.accountantAddress = std::move(request.accountantAddress);
    input.accountantPhone = std::move(request.accountantPhone);
    input.shopName = std::move(request.shopName);
    input.startDate = std::move(request.startDate);
    input.endDate = std::move(request.endDate);
    input.periodScopeLabel = std::move(request.periodScopeLabel);
    input.clientName = std::move(request.clientName);
    // A phone of spaces leaves clientPhone as it was built; any other phone is moved in untrimmed.
    if (!request.clientPhone.trimmed().isEmpty())
        input.clientPhone = std::move(request.clientPhone);
    input.clientFatherName = std::move(request.clientFatherName);
    return input;
}

} // namespace ClientReportPdf

/*
 * Connects the statement screens' export to the PDF service: install() hands ClientReportPdf a
 * callback, and each call of it starts exportStatement(), which converts the request, looks up the
 * sign-in and permission holders and awaits the service. The callback keeps just a guarded pointer
 * to the state.
 */
#include "app/client_report_pdf_export.h"

#include "app/app_state.h"
#include "documents/client_report_pdf.h"
#include "documents/statement_pdf_document.h"
#include "providers/auth_provider.h"
#include "providers/permission_provider.h"
#include "widgets/pdf_export_service.h"

#include <QPointer>
#include <QWidget>

namespace {

// A free coroutine: its arguments live in its own frame, not in the exporter's captures.
QCoro::Task<void> exportStatement(QObject *context, QPointer<AppState> state,
                                  ClientReportPdfRequest request)
{
    // QPointer turns null once the AppState is destroyed, so this check must precede both holder
    // look-ups; the exception reaches whoever awaits the task.
    if (!state)
        throw std::runtime_error("PDF documents are not available in this build.");
    StatementPdfInput input = ClientReportPdf::toStatementPdfInput(std::move(request));
    auto run = PdfExportService::generateClientReport(qobject_cast<QWidget *>(context),
                                                      state->holder<AuthProvider>(),
                                                      state->holder<PermissionProvider>(),
                                                      std::move(input));
    co_await std::move(run);
}

} // namespace

namespace ClientReportPdfExport {

void install(AppState &state)
{
    QPointer<AppState> registry(&state);
    ClientReportPdf::setExporter([registry](QObject *context, ClientReportPdfRequest request) {
        return exportStatement(context, registry, std::move(request));
    });
}

} // namespace ClientReportPdfExport

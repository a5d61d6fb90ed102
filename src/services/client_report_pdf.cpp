/*
 * Keeps one process-wide exporter behind current(): setExporter() installs it and export_() runs
 * it, throwing while none is set.
 */
#include "services/client_report_pdf.h"

#include <stdexcept>

namespace ClientReportPdf {

namespace {

Exporter &current()
{
    static Exporter exporter;
    return exporter;
}

} // namespace

QCoro::Task<void> export_(QObject *context, ClientReportPdfRequest request)
{
    // The copy lives in the coroutine frame, so a setExporter() call during the await cannot
    // destroy the callable that is still running.
    Exporter exporter = current();
    if (!exporter)
        throw std::runtime_error("PDF documents are not available in this build.");
    QCoro::Task<void> run = exporter(context, std::move(request));
    co_await std::move(run);
}

void setExporter(Exporter exporter)
{
    current() = std::move(exporter);
}

} // namespace ClientReportPdf

// What the client statement hands to the statement PDF: the rows in view, both parties and the
// date range as solar texts. Each statement page is handed its exporter (the
// document service that writes the PDF) by whoever builds it.
#pragma once

#include "models/statement_row.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QObject;
struct StatementPdfInput;

struct ClientReportPdfRequest
{
    QList<StatementRow> rows;
    QString accountantName;
    QString accountantAddress;
    QString accountantPhone;
    QString clientName;
    QString clientPhone;
    std::optional<QString> clientFatherName;
    std::optional<QString> endDate; // solar "yyyy/MM/dd"
    QString shopName;
    std::optional<QString> startDate;
    std::optional<QString> periodScopeLabel;
};

namespace ClientReportPdf {

// Throws when the document service refuses the export or fails; the text of what is thrown,
// without "Exception: ", is shown to the user.
using Exporter = std::function<QCoro::Task<void>(QObject *context, ClientReportPdfRequest)>;

// Hands the request to exporter; a page given none answers that PDFs are not available.
QCoro::Task<void> export_(Exporter exporter, QObject *context, ClientReportPdfRequest request);

// The request as the statement document reads it: the rows in their order, the names, the
// solar range texts, the scope label; a blank client phone is no phone.
StatementPdfInput toStatementPdfInput(ClientReportPdfRequest request);

} // namespace ClientReportPdf

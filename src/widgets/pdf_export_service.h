// Exports the statement documents from a screen: checks the user's right, asks for the page
// format, builds the document on a worker thread while a progress dialog shows, saves it under
// a unique name in the documents folder, opens it (or, when no viewer starts, the print preview
// painting the same pages) and reports the outcome in a message bar.
#pragma once

#include "documents/at_glance_pdf_document.h"
#include "documents/pdf/pdf_page_format.h"
#include "documents/statement_pdf_document.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <stdexcept>

class AuthProvider;
class PageCanvas;
class PermissionProvider;
class QWidget;

// The export was refused or failed in a way the calling screen shows itself.
class PdfExportError : public std::runtime_error
{
public:
    explicit PdfExportError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

class PdfExportService
{
public:
    // The client statement. An accountant needs the "pdf_export_service" right (refusal throws
    // PdfExportError before any dialog); a signed-in client is not checked. Every later
    // failure ends in an error bar and the task completes normally.
    static QCoro::Task<void> generateClientReport(QWidget *context, const AuthProvider *auth,
                                                  const PermissionProvider *permissions,
                                                  StatementPdfInput input);
};

class AccountantPdfExportService
{
public:
    // The accountant's own report. Needs the "accountant_pdf_export_service" right; a refusal
    // or a failure while building throws PdfExportError (the screen shows it); saving and
    // opening end in message bars as for the statement.
    static QCoro::Task<void> generateAccountantReport(QWidget *context,
                                                      const PermissionProvider *permissions,
                                                      QList<Transaction> rows, QString accountantName,
                                                      QString shopName, QString accountantAddress,
                                                      QString accountantPhone,
                                                      std::optional<QString> endDate,
                                                      QString periodLabel,
                                                      std::optional<QString> startDate);
};

class AtGlancePdfExportService
{
public:
    // The at-a-glance list. An accountant needs the "pdf_export_service" right (refusal throws
    // PdfExportError "PDF export access is restricted." before anything else); an empty list
    // shows a warning; every other outcome ends in a message bar.
    static QCoro::Task<void> generate(QWidget *context, const AuthProvider *auth,
                                      const PermissionProvider *permissions,
                                      QList<ClientBalanceEntry> entries, QString accountantName,
                                      QString shopName, QString address, QString phone);
};

class PdfPreviewDialog
{
public:
    // Opens the saved file in the user's viewer; when none starts, shows the print preview
    // painting the pages with `paint`. True when the viewer started or the print preview was
    // accepted.
    static QCoro::Task<bool> show(QWidget *context, QString path, QString documentName,
                                  PdfPageFormat format, std::function<void(PageCanvas &)> paint);
};

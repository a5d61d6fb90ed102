// The two statement documents: the client statement (one client's account) and the
// accountant report (the accountant's own account with commissions). A first page with the
// particulars, the report information, the date range and the financial summary per currency,
// then the transaction table over as many pages as it needs, its header row and the compact
// page header repeated on each, every page with "Page n of N" in its footer.
// Built on the thread that makes it; nothing here is shared with another export.
#pragma once

#include "documents/pdf/pdf_document_kit.h"
#include "documents/pdf/pdf_page_format.h"
#include "documents/pdf/statement_pdf_line.h"
#include "models/statement_row.h"
#include "models/transaction.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

class PageCanvas;

enum class StatementPdfKind { Client, Accountant };

struct StatementPdfInput
{
    // The table's rows, in order: a client statement's rows, then the transactions of the
    // accountant's report (an export fills one of the two).
    QList<StatementRow> rows;
    QList<Transaction> transactions;
    QString accountantName;
    QString accountantAddress;
    QString accountantPhone;
    QString shopName;
    std::optional<QString> startDate; // solar "yyyy/mm/dd"
    std::optional<QString> endDate;
    std::optional<QString> periodScopeLabel;
    // The client statement only:
    QString clientName;
    std::optional<QString> clientPhone;
    std::optional<QString> clientFatherName;
    // The father's name fields of the signed-in user's profile, in the order they are tried:
    // the last source of the client's father's name.
    QStringList profileFatherNames;
};

class StatementPdfDocument
{
public:
    // Loads the document's fonts; throws PdfFontLoadError, or the renderer's error.
    StatementPdfDocument(StatementPdfKind kind, const QString &languageOrLocale,
                         StatementPdfInput input, PdfPageFormat format);

    StatementPdfKind kind() const { return m_kind; }
    const PdfDocumentKit &kit() const { return m_kit; }
    const PdfPageFormat &format() const { return m_format; }
    // The map every page part reads: names, dates, counts, the totals of the rows.
    const QVariantMap &reportData() const { return m_reportData; }
    // The table's rows as the document lays them out.
    const QList<StatementPdfLine> &lines() const { return m_lines; }

    // Pages the transaction table needs (0 without rows), measured once.
    int measureTransactionPageCount();
    // Paints every page from the canvas's current page; returns the number of pages.
    int render(PageCanvas &canvas);
    // The finished file.
    QByteArray toPdf();

    // "گزارش <client> <today>.pdf" (or "گزارش حساب صراف <today>.pdf"), one safe file name.
    QString fileName() const;
    // The accountant report's date range as the report screen names it ("All dates",
    // "From …", "Until …", "… to …").
    QString periodRangeText() const;

private:
    bool isClient() const { return m_kind == StatementPdfKind::Client; }
    PageElementPtr header(bool full) const;
    PageElementPtr reportInfo(bool compact) const;
    PageElementPtr dateRangeInfo(bool compact) const;
    PageElementPtr summarySection(bool compact) const;
    PageElementPtr currencySummary(const QString &dariCurrency, const QString &key, bool compact,
                                   bool withCommission, bool extraRow) const;
    std::unique_ptr<TableElement> transactionsTable() const;
    PageElementPtr firstPageContent() const;
    QString findClientFatherName() const;
    QString senderWithFather(const StatementPdfLine &line) const;
    bool compact() const;

    StatementPdfKind m_kind;
    PdfDocumentKit m_kit;
    StatementPdfInput m_input;
    PdfPageFormat m_format;
    QVariantMap m_reportData;
    QList<StatementPdfLine> m_lines;
    std::optional<int> m_tablePages;
    // The table the page count was measured on, kept for the render that follows it.
    std::unique_ptr<TableElement> m_measuredTable;
};

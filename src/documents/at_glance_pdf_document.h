// The at-a-glance list as a PDF: every client with the non-zero net balances per currency and
// whether the client is owed (creditor) or owes (debtor), under a header and over a footer on
// every page, the table's heading row repeated on each. Built on the thread that makes it.
#pragma once

#include "documents/pdf/pdf_document_kit.h"
#include "documents/pdf/pdf_page_format.h"
#include "models/client_balance_entry.h"

#include <QByteArray>
#include <QList>
#include <QString>

class PageCanvas;

struct AtGlancePdfInput
{
    QList<ClientBalanceEntry> entries;
    QString accountantName;
    QString shopName;
    QString address;
    QString phone;
};

class AtGlancePdfDocument
{
public:
    // Loads the document's fonts; throws PdfFontLoadError, or the renderer's error.
    AtGlancePdfDocument(const QString &languageOrLocale, AtGlancePdfInput input, PdfPageFormat format);

    const PdfDocumentKit &kit() const { return m_kit; }
    // Paints every page from the canvas's current page; returns the number of pages.
    int render(PageCanvas &canvas);
    QByteArray toPdf();
    // "At Glance <today>.pdf" in the document's language; the date keeps Persian digits.
    QString fileName() const;

    // A balance rounded and grouped, digits of the document's language.
    QString formatAmount(double value) const;

private:
    PageElementPtr header() const;
    PageElementPtr footer(int page, int total) const;
    std::unique_ptr<TableElement> clientTable() const;
    PageElementPtr cell(const QString &text, bool bold = false, QColor color = Qt::black,
                        std::optional<PdfTextAlign> align = std::nullopt) const;
    PageElementPtr balancesCell(const ClientBalanceEntry &entry) const;
    PageElementPtr statusesCell(const ClientBalanceEntry &entry) const;
    int measurePages();

    PdfDocumentKit m_kit;
    AtGlancePdfInput m_input;
    PdfPageFormat m_format;
    QString m_today;
};

// Row-level rules the PDF documents and the report screen share: the flat report rows of the
// accountant report, the receiver column's text and the zero-amount test of the amount cells.
// The rows come from the report's page state (providers/report_transaction_pages.h).
#pragma once

#include "documents/pdf/pdf_locale_text.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

class PdfReportTransactions
{
public:
    // The 19-key report rows, in order.
    static QVariantList prepareForPdf(const QVariantList &transactions);
    // The Dari name of the sender's currency; a missing or unknown one is given as it stands
    // (empty when missing), never as a currency it is not.
    static QString currencyForPdf(const QVariantMap &transaction);
    // "day month year" in the solar calendar, Persian digits; a value that cannot be read is
    // shown as it stands, an absent one as empty, never as today.
    static QString formatTransactionDateForPdf(const QVariant &value);

    static QString receiverNameForPdf(const QVariantMap &row, const PdfLocaleText &locale);
    static bool isUnknownReceiver(const QString &text);
    // Zero for 0 and for numeric texts of zero; a text that cannot be read is not zero, so
    // its cell shows it rather than a made-up 0.
    static bool isZeroAmount(const QVariant &value);
};

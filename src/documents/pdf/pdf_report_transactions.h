// Row-level rules the PDF documents and the report screen share: reading every transaction
// page by page, the flat report rows of the accountant report, the receiver column's text and
// the zero-amount test of the amount cells.
#pragma once

#include "documents/pdf/pdf_locale_text.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <functional>
#include <stdexcept>

class PdfReportFetchError : public std::runtime_error
{
public:
    explicit PdfReportFetchError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

class PdfReportTransactions
{
public:
    static constexpr int kPageSize = 500;
    // One page of the transaction list at an offset (the API client's answer map).
    using PageReader = std::function<QCoro::Task<QVariantMap>(int offset)>;

    // Every transaction, page by page; throws PdfReportFetchError on a failed page (no
    // partial list). Without a reader the API client's transaction list is read.
    static QCoro::Task<QVariantList> fetchAll(PageReader reader = {});
    // The canonical transaction map of a fetched row, with "id" and "created_at"; a row the
    // model refuses is returned unchanged.
    static QVariantMap normalizeFetchedRow(const QVariantMap &row);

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

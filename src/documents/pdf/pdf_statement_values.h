// The value rules the PDF statements share: per-currency totals from statement rows, the text
// clean-up every document text passes through, digits, amounts, currency names, deposit and
// withdrawal words, table dates, names with fathers' names. One instance per document: it
// holds that document's locale texts, so two exports at once never share them.
#pragma once

#include "documents/pdf/pdf_locale_text.h"
#include "documents/pdf/statement_pdf_line.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class PdfStatementValues
{
public:
    explicit PdfStatementValues(PdfLocaleText locale);

    const PdfLocaleText &locale() const { return m_locale; }

    // The 22 totals of the confirmed rows ("total_deposits_<c>", "total_withdrawals_<c>",
    // "net_<c>", "total_commission_afghani"), counted by the table's type words (one rule for
    // the totals and the received and paid columns) and the exact Dari currency names. An
    // amount or commission that is no finite number adds nothing.
    static QVariantMap calculateSummaryFromTransactions(const QList<StatementPdfLine> &lines);
    // The Dari currency names of the summary, in its column order, with their key parts.
    static QList<std::pair<QString, QString>> summaryCurrencies();

    // Translated, Arabic marks removed, trimmed; the zero-width non-joiner is kept inside the
    // text and trimmed at its ends like a blank.
    QString fixText(const QString &text) const;
    // Latin digits to Persian ones, except in an English document.
    QString toDocumentDigits(const QString &text) const;
    static QString toLatinDigits(const QString &text);
    // Rounded (halves away from zero), grouped with "," and in the document's digits; a value
    // that rounds to zero is "0", never "-0".
    QString formatAmount(double value) const;
    // The currency name of a wire name in the document's language; an unknown name is shown
    // as it stands and a missing one as empty, never as bank toman.
    QString currencyText(const QString &wireName) const;

    static bool isDepositTransaction(const QString &type);
    static bool isWithdrawalTransaction(const QString &type);

    // The date column: the first of the texts that is not blank, read as a date; a text that
    // cannot be read as one is shown as it stands.
    QString tableDate(const QStringList &dates) const;
    QString formatExistingNumericPersianDate(const QString &text) const;
    QString formatPersianMonthNameDate(const QString &text) const;
    // Today's solar date in Kabul, Persian digits.
    static QString currentPersianDate();

    // The receiver column: the first of the line's names that says who received, the office's
    // markers in words; with none, the accountant's account for money that came in, else the
    // word for unknown.
    QString receiverText(const StatementPdfLine &line) const;

    QString firstNonEmptyText(const QStringList &values) const;
    QString nameWithFatherName(const QString &name, const QString &fatherName) const;

    // A number of the row (count, position) with the document's digits.
    QString documentNumber(qint64 value) const;

private:
    PdfLocaleText m_locale;
};

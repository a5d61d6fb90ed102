// The at-a-glance list as a PDF reader extracts it: balance and status lines per client, the
// heading row and the footer on every page, the file name.
#include "documents/at_glance_pdf_document.h"
#include "documents/pdf/pdf_statement_values.h"
#include "support/pdf_text_extraction.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

// Takes the currencies in the order the tests need them and passes them on in the constructor's
// order, where rial comes first and afghani after it. Swapping two of them would still compile, as
// they are all doubles. The name doubles as the id.
ClientBalanceEntry client(const QString &name, double afghani = 0, double dollar = 0,
                          double rial = 0, double kaldar = 0)
{
    return ClientBalanceEntry(name, name, QStringLiteral("Father"), std::nullopt, rial, 0, afghani,
                              kaldar, dollar, 0, 0);
}

// One page number serves as both first and last page. The tests use the default 0 to get the text
// of the whole document.
QString textOf(const QByteArray &pdf, int page = 0)
{
    return PdfTextExtraction::normalized(PdfTextExtraction::pdfToText(pdf, page, page));
}

AtGlancePdfInput input(QList<ClientBalanceEntry> entries)
{
    return {std::move(entries), QStringLiteral("Ahmad"), QStringLiteral("Shop"), QStringLiteral("Kabul"),
            QStringLiteral("0700111222")};
}

// Writes the PDF out for looking at by eye, only when the environment variable names a folder.
// With the variable unset, the empty check comes before open(), so no file is touched.
void keepSample(const QByteArray &pdf, const QString &name)
{
    const QString dir = qEnvironmentVariable("VANDRIMEL_PDF_SAMPLES");
    QFile file(dir + QLatin1Char('/') + name);
    if (!dir.isEmpty() && file.open(QIODevice::WriteOnly))
        file.write(pdf);
}

} // namespace

class TestAtGlancePdfDocument : public QObject
{
    Q_OBJECT

private slots:
    void balanceAndStatusLines()
    {
        // Three clients for the three kinds of row: two currencies with opposite signs, no balance
        // at all, and an amount that rounds to nothing. 1500.4 is printed as 1,500, and -20 as 20
        // with its direction in words.
        AtGlancePdfDocument document(QStringLiteral("en"),
                                     input({client(QStringLiteral("Karim"), 1500.4, -20),
                                            client(QStringLiteral("Nabi")),
                                            client(QStringLiteral("Wali"), -0.4, 0, 0, 7)}),
                                     PdfPageFormat::a4());
        const QByteArray pdf = document.toPdf();
        keepSample(pdf, QStringLiteral("glance-en.pdf"));
        const QString text = textOf(pdf);
        // A null text means that the tool is missing and skips the test. An empty text is not
        // null, so it would go on and fail the checks below.
        if (text.isNull())
            QSKIP("pdftotext is not installed");
        // The reader goes down each column of the table: names first, then the balance and
        // status lines of each row side by side.
        for (const char *heading : {"No.", "Client name", "Balances", "Status"})
            QVERIFY2(text.contains(QLatin1String(heading)), heading);
        QVERIFY(text.contains(QStringLiteral("1 Karim, child of Father 2 Nabi, child of Father 3 Wali")));
        // Afghani before dollar, each with its direction beside it.
        QVERIFY2(text.contains(QStringLiteral("Afghani 1,500 Creditor Dollar 20 Debtor")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("— Settled")));
        // -0.4 rounds to 0 yet stays listed as owing, in currency order.
        QVERIFY(text.contains(QStringLiteral("Afghani 0 Debtor Kaldar 7 Creditor")));
        QVERIFY(text.contains(QStringLiteral("Page 1 of 1")));
        QVERIFY(text.contains(QStringLiteral("At Glance")));
    }

    void headingRowOnEveryPage()
    {
        // 90 clients with a balance each, from 10 to 900, are enough to run over the first page;
        // the check on pages below makes sure of it.
        QList<ClientBalanceEntry> many;
        for (int i = 1; i <= 90; ++i)
            many.append(client(QStringLiteral("Client%1").arg(i), i * 10.0));
        AtGlancePdfDocument document(QStringLiteral("fa"), input(many), PdfPageFormat::a4());
        const QByteArray pdf = document.toPdf();
        keepSample(pdf, QStringLiteral("glance-fa.pdf"));
        const QString all = textOf(pdf);
        if (all.isNull())
            QSKIP("pdftotext is not installed");
        // Reads the number of pages from the PDF's page tree. Latin-1 turns each byte into one
        // character, so the binary parts do no harm. Without a match the number is 0 and the next
        // check fails.
        static const QRegularExpression countPattern(QStringLiteral("/Count (\\d+)"));
        const int pages = countPattern.match(QString::fromLatin1(pdf)).captured(1).toInt();
        QVERIFY(pages >= 2);
        const PdfStatementValues dari{PdfLocaleText(QStringLiteral("fa"))};
        // Adds up the clients found page by page. A row lost or drawn twice at a page break moves
        // the sum away from 90.
        int listed = 0;
        for (int page = 1; page <= pages; ++page) {
            const QString text = textOf(pdf, page);
            QVERIFY2(text.contains(QStringLiteral("نام مشتری")), qPrintable(text.left(200)));
            // The joiner inside the word may come out of the extraction as itself or as a plain
            // blank, so both spellings are accepted.
            QVERIFY(text.contains(QStringLiteral("مانده‌ها")) || text.contains(QStringLiteral("مانده ها")));
            // The footer's page number and page total are looked up in the digits of the
            // document's language, made by the same class that serves the statements.
            QVERIFY(text.contains(dari.documentNumber(page)) && text.contains(dari.documentNumber(pages)));
            // The word boundaries make each name count once as a whole: Client9 is not found
            // inside Client90.
            listed += int(text.count(QRegularExpression(QStringLiteral("\\bClient\\d+\\b"))));
        }
        QCOMPARE(listed, 90);
    }

    // The document is in English, yet the date in its file name stays as currentPersianDate()
    // writes it.
    void fileNameKeepsPersianDigits()
    {
        AtGlancePdfDocument document(QStringLiteral("en"), input({client(QStringLiteral("A"))}),
                                     PdfPageFormat::a4());
        QString date = PdfStatementValues::currentPersianDate();
        // A slash would divide the name into folders, so the date's slashes are expected as
        // dashes.
        date.replace(QLatin1Char('/'), QLatin1Char('-'));
        QCOMPARE(document.fileName(), QStringLiteral("At Glance ") + date + QStringLiteral(".pdf"));
    }
};

QTEST_GUILESS_MAIN(TestAtGlancePdfDocument)
#include "tst_at_glance_pdf_document.moc"

// The statement documents end to end: pages, repeated table headers, footers and totals as a
// PDF reader extracts them, the report data and the file name.
#include "documents/client_statement.h"
#include "documents/pdf/pdf_document_writer.h"
#include "documents/pdf/pdf_statement_values.h"
#include "documents/statement_pdf_document.h"
#include "support/pdf_text_extraction.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

// Writes a rendered document to the folder named by VANDRIMEL_PDF_SAMPLES so that it can be looked
// at by eye. With the variable unset or empty nothing is written. QFile does not create folders,
// so the folder has to exist; a file that cannot be opened is passed over and does not fail the
// test. Tests call this before they look for pdftotext, so samples are kept even where the test is
// then skipped.
void keepSample(const QByteArray &pdf, const QString &name)
{
    const QString dir = qEnvironmentVariable("VANDRIMEL_PDF_SAMPLES");
    if (dir.isEmpty())
        return;
    QFile file(dir + QLatin1Char('/') + name);
    if (file.open(QIODevice::WriteOnly))
        file.write(pdf);
}

// Builds a statement row whose names, phone and note carry the number i, so that one row can be
// told from another in the extracted text. The same amount goes to the row, the sender and the
// receiver; currencyName is the name shown with the amount, wire the name kept with the sender's
// and receiver's amounts.
StatementRow row(int i, const QString &status, const QString &type, double amount,
                 const QString &currencyName, const QString &wire)
{
    StatementRow r;
    // Any status other than the exact confirmed text gives an unconfirmed row, so the literal a
    // caller passes has to match confirmedText() character for character.
    r.confirmed = status == StatementRow::confirmedText();
    r.type = type;
    r.amount = amount;
    r.currency = currencyName;
    r.commissionAmount = 5;
    r.senderAmount = amount;
    r.senderCurrency = wire;
    r.receiverAmount = amount;
    r.receiverCurrency = wire;
    // Padded to six digits: i = 7 gives 0700000007.
    r.receiverPhoneNumber = QStringLiteral("0700%1").arg(i, 6, 10, QLatin1Char('0'));
    r.senderName = QStringLiteral("Sender%1").arg(i);
    r.receiverName = QStringLiteral("Receiver%1").arg(i);
    r.note = QStringLiteral("note%1").arg(i);
    // The remainder keeps the day between 1 and 28: i = 27 gives 1403/01/28 and i = 28 starts
    // again at 1403/01/1. Days below 10 have no leading zero.
    r.date = QStringLiteral("1403/01/%1").arg(1 + i % 28);
    return r;
}

// A transaction of the accountant's report, confirmed, kept on 5 Hamal 1403.
Transaction reportRow(int i, TransactionType type, double amount, Currency currency)
{
    Transaction t;
    t.id = QString::number(i);
    // 10:00 UTC is 14:30 in Kabul, well away from midnight, so the day is the same in both zones.
    // 20 March 2024 is 1 Hamal 1403, which makes 24 March the fifth.
    t.dateTime = QDateTime(QDate(2024, 3, 24), QTime(10, 0), Qt::UTC);
    t.type = type;
    t.status = Status::Confirmed;
    t.senderName = QStringLiteral("Sender%1").arg(i);
    t.senderAmount = amount;
    t.senderCurrency = currency;
    t.commissionAmount = 5;
    t.receiverType = ReceiverType::Other;
    t.customReceiverName = QStringLiteral("Receiver%1").arg(i);
    t.receiverAmount = amount;
    t.receiverCurrency = currency;
    t.receiverPhoneNumber = QStringLiteral("0700%1").arg(i, 6, 10, QLatin1Char('0'));
    t.note = QStringLiteral("note%1").arg(i);
    return t;
}

// 60 rows: every third a withdrawal, the rest deposits, all confirmed, in dollars; one
// pending deposit at the end that the totals leave out.
QList<StatementRow> sixtyRows()
{
    QList<StatementRow> rows;
    // Of these 59 confirmed rows 19 are withdrawals (3, 6 and so on to 57) and 40 are deposits.
    // With 100 * i as the amount, the withdrawals add up to 57,000 and the deposits to 120,000.
    for (int i = 1; i <= 59; ++i) {
        const bool paid = i % 3 == 0;
        rows.append(row(i, QStringLiteral("تکمیل شده"), paid ? QStringLiteral("برد") : QStringLiteral("رسید"),
                        100 * i, QStringLiteral("دالر"), QStringLiteral("Dollar")));
    }
    // At 100,000 the pending row would show at once in a total that counted it: deposits would
    // come to 220,000 in place of 120,000.
    rows.append(row(60, QStringLiteral("در انتظار"), QStringLiteral("رسید"), 100000,
                    QStringLiteral("دالر"), QStringLiteral("Dollar")));
    return rows;
}

// Fills in the people and the shop and leaves the dates, the father's names and the period label
// unset, for tests to add. The accountant's phone is written in Persian digits and the client's in
// Latin ones, so an English document can show that it converts the first.
StatementPdfInput clientInput(QList<StatementRow> rows)
{
    StatementPdfInput input;
    input.rows = std::move(rows);
    input.accountantName = QStringLiteral("Ahmad");
    input.accountantAddress = QStringLiteral("Kabul");
    input.accountantPhone = QStringLiteral("۰۷۰۰۱۱۱۲۲۲");
    input.shopName = QStringLiteral("Shop");
    input.clientName = QStringLiteral("Karim");
    input.clientPhone = QStringLiteral("0799000111");
    return input;
}

// Passes the page number as both ends of the range, so that text from a neighbouring page cannot
// satisfy a check. Pages count from 1.
QString pageText(const QByteArray &pdf, int page)
{
    return PdfTextExtraction::normalized(PdfTextExtraction::pdfToText(pdf, page, page));
}

// Reads the first /Count entry in the raw bytes, which in a PDF's page tree is the number of
// pages, so it works without pdftotext. This holds while the page tree is written uncompressed and
// no other /Count comes before it. fromLatin1() turns a byte into one character, so binary parts
// do not upset the search. Without a match the captured text is empty and the result is 0.
int pdfPageCount(const QByteArray &pdf)
{
    static const QRegularExpression count(QStringLiteral("/Count (\\d+)"));
    return count.match(QString::fromLatin1(pdf)).captured(1).toInt();
}

} // namespace

// The tests that read a PDF turn a document into bytes and look for phrases in the text pdftotext
// extracts. A null text means the tool is missing and ends the test as skipped, not failed; checks
// placed before that point still run without it. Page 1 holds the summary and the table starts on
// page 2.
class TestStatementPdfDocument : public QObject
{
    Q_OBJECT

private slots:
    void sixtyRowsOverSeveralPagesInEnglish()
    {
        StatementPdfDocument document(StatementPdfKind::Client, QStringLiteral("en"),
                                      clientInput(sixtyRows()), PdfPageFormat::a4().landscape());
        const QByteArray pdf = document.toPdf();
        keepSample(pdf, QStringLiteral("statement-en.pdf"));
        if (PdfTextExtraction::pdfToText(pdf).isNull())
            QSKIP("pdftotext is not installed");
        const int pages = pdfPageCount(pdf);
        // Table pages are measured apart from the rendering, and this ties the two together: the
        // pages drawn are the measured table pages plus the summary page.
        QCOMPARE(pages, document.measureTransactionPageCount() + 1);
        // At least two table pages are needed, or the loop below would meet neither a repeated
        // header nor a page break.
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));

        const QString first = pageText(pdf, 1);
        QVERIFY2(first.contains(QStringLiteral("Page 1 of %1").arg(pages)), qPrintable(first));
        QVERIFY(first.contains(QStringLiteral("Financial summary")));
        QVERIFY(first.contains(QStringLiteral("Accountant: Ahmad")));
        QVERIFY(first.contains(QStringLiteral("Client: Karim")));
        QVERIFY(first.contains(QStringLiteral("0700111222"))); // phone in Latin digits
        // This is a heading of the table, so its absence shows that the table does not start on
        // the summary page.
        QVERIFY(!first.contains(QStringLiteral("Receiver phone")));

        // Dollar totals: deposits are the rows not divisible by 3, withdrawals the others.
        double deposits = 0, withdrawals = 0;
        // Works the totals out from the rule of sixtyRows() instead of reading them from the
        // document: 120,000 in deposits and 57,000 in withdrawals, which leaves a balance of
        // 63,000.
        for (int i = 1; i <= 59; ++i)
            (i % 3 == 0 ? withdrawals : deposits) += 100 * i;
        const PdfStatementValues english{PdfLocaleText(QStringLiteral("en"))};
        // Cuts away what comes before the first Dollar, so that a figure printed earlier on the
        // page, under another currency, cannot match.
        const QString dollarBox = first.mid(first.indexOf(QStringLiteral("Dollar")));
        QVERIFY2(dollarBox.contains(QStringLiteral("Total received %1").arg(english.formatAmount(deposits))),
                 qPrintable(dollarBox));
        QVERIFY(dollarBox.contains(QStringLiteral("Total paid %1").arg(english.formatAmount(withdrawals))));
        QVERIFY(dollarBox.contains(QStringLiteral("Balance %1").arg(english.formatAmount(deposits - withdrawals))));
        QVERIFY(first.contains(QStringLiteral("Confirmed transactions: 59")));
        QVERIFY(first.contains(QStringLiteral("Pending transactions: 1")));

        int numbered = 0;
        for (int page = 2; page <= pages; ++page) {
            const QString text = pageText(pdf, page);
            QVERIFY2(text.contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages)), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("Transaction list")), qPrintable(text));
            for (const char *header : {"Note", "Status", "Receiver phone", "Receiver amount", "Receiver",
                                       "Paid", "Received", "Sender", "Date", "No."})
                QVERIFY2(text.contains(QLatin1String(header)), header);
            // Counts the notes, of which a row has exactly one. The pattern wants a small n and
            // digits, so the column heading Note is not counted. A row lost at a page break takes
            // the sum below 60, a row drawn twice takes it above.
            numbered += int(text.count(QRegularExpression(QStringLiteral("\\bnote\\d+\\b"))));
        }
        QCOMPARE(numbered, 60); // every row once, none lost at a page break
        // The last row has to stand on the last page, so no table page without rows follows it.
        QVERIFY(pageText(pdf, pages).contains(QStringLiteral("note60")));
    }

    void dariFootersAndDigits()
    {
        StatementPdfDocument document(StatementPdfKind::Client, QStringLiteral("fa"),
                                      clientInput(sixtyRows()), PdfPageFormat::a4().landscape());
        const QByteArray pdf = document.toPdf();
        keepSample(pdf, QStringLiteral("statement-fa.pdf"));
        if (PdfTextExtraction::pdfToText(pdf).isNull())
            QSKIP("pdftotext is not installed");
        const int pages = pdfPageCount(pdf);
        const PdfStatementValues dari{PdfLocaleText(QStringLiteral("fa"))};
        for (int page = 1; page <= pages; ++page) {
            // The extracted footer may give its parts in either order, so both are accepted: for
            // page 2 of 4, the word for page followed by 2 and 4, or 4 and 2 followed by that
            // word. The numbers are in the form documentNumber() gives for Dari, so Latin digits
            // would fail unless it gives them too.
            const QString text = pageText(pdf, page);
            // The reader gives the right-to-left words in logical order.
            QVERIFY2(text.contains(QStringLiteral("صفحه ") + dari.documentNumber(page)
                                   + QStringLiteral(" از ") + dari.documentNumber(pages))
                         || text.contains(dari.documentNumber(pages) + QStringLiteral(" از ")
                                          + dari.documentNumber(page) + QStringLiteral(" صفحه")),
                     qPrintable(text.right(200)));
        }
        QVERIFY(pageText(pdf, 2).contains(QStringLiteral("تلفن گیرنده")));
    }

    void noRowsIsOnePage()
    {
        StatementPdfDocument document(StatementPdfKind::Client, QStringLiteral("en"), clientInput({}),
                                      PdfPageFormat::a4().landscape());
        // Without rows there is no table page at all, not a page with an empty table. The summary
        // page alone makes up the document.
        QCOMPARE(document.measureTransactionPageCount(), 0);
        PdfDocumentWriter writer(QSizeF(PdfPageFormat::a4().landscape().width,
                                        PdfPageFormat::a4().landscape().height));
        // render() draws into a writer the caller owns and returns a page count, which has to
        // agree with the writer's own. Both checks stand before the text extraction, so they run
        // without pdftotext.
        QCOMPARE(document.render(writer), 1);
        QCOMPARE(writer.pageCount(), 1);
        const QString text = PdfTextExtraction::normalized(PdfTextExtraction::pdfToText(writer.toPdf()));
        if (text.isNull())
            QSKIP("pdftotext is not installed");
        QVERIFY(text.contains(QStringLiteral("Page 1 of 1")));
        QVERIFY(text.contains(QStringLiteral("Confirmed transactions: 0")));
    }

    void reportData()
    {
        // Rows 1 to 3 are two deposits and a withdrawal, all confirmed, hence three transactions
        // and none pending in the data.
        StatementPdfInput input = clientInput(sixtyRows().mid(0, 3));
        input.startDate = QStringLiteral("1403/01/01");
        // The profile's first father's name that is not blank.
        input.profileFatherNames = {QString(), QStringLiteral(" \u200C "), QStringLiteral("Rahim"),
                                    QStringLiteral("Gul")};
        // The second of the father's names is a zero width non-joiner between spaces.
        // QString::trimmed() does not remove that character, so a plain trim would take the entry
        // for a name. It has to count as blank, which leaves Rahim, the third entry.
        StatementPdfDocument document(StatementPdfKind::Client, QStringLiteral("en"), input,
                                      PdfPageFormat::a4().landscape());
        const QVariantMap data = document.reportData();
        QCOMPARE(document.lines().size(), 3);
        QCOMPARE(data.value(QStringLiteral("total_transactions")).toInt(), 3);
        QCOMPARE(data.value(QStringLiteral("total_pending")).toInt(), 0);
        QCOMPARE(data.value(QStringLiteral("start_date")).toString(), QStringLiteral("1403/01/01"));
        // A missing end date is today's solar date.
        QCOMPARE(data.value(QStringLiteral("end_date")).toString(), PdfStatementValues::currentPersianDate());
        // The father's name comes from the profile when no argument gives one.
        QCOMPARE(data.value(QStringLiteral("client_father_name")).toString(), QStringLiteral("Rahim"));
        QCOMPARE(data.value(QStringLiteral("client_display_name")).toString(),
                 QStringLiteral("Karim, child of Rahim"));
        // A start date alone does not change the scope: with no periodScopeLabel the report speaks
        // of all periods.
        QCOMPARE(data.value(QStringLiteral("period_scope")).toString(), QStringLiteral("All periods"));
        // The argument wins over the profile.
        input.clientFatherName = QStringLiteral("Nabi");
        // The profile's names are still in the input, so this document has both sources to choose
        // from.
        StatementPdfDocument withArgument(StatementPdfKind::Client, QStringLiteral("en"), input,
                                          PdfPageFormat::a4().landscape());
        QCOMPARE(withArgument.reportData().value(QStringLiteral("client_father_name")).toString(),
                 QStringLiteral("Nabi"));
    }

    void dateRangeBoxOnlyWithBothDates()
    {
        StatementPdfInput input = clientInput({});
        input.startDate = QStringLiteral("1403/01/01");
        // The report data puts today's date in place of a missing end date, but the box has to go
        // by the dates as given. If it went by the filled-in data, it would appear here with a
        // range nobody chose.
        StatementPdfDocument oneDate(StatementPdfKind::Client, QStringLiteral("en"), input,
                                     PdfPageFormat::a4().landscape());
        const QString without = PdfTextExtraction::normalized(PdfTextExtraction::pdfToText(oneDate.toPdf()));
        if (without.isNull())
            QSKIP("pdftotext is not installed");
        QVERIFY(!without.contains(QStringLiteral("Date range")));
        input.endDate = QStringLiteral("1403/02/01");
        StatementPdfDocument both(StatementPdfKind::Client, QStringLiteral("en"), input,
                                  PdfPageFormat::a4().landscape());
        const QString with = PdfTextExtraction::normalized(PdfTextExtraction::pdfToText(both.toPdf()));
        QVERIFY2(with.contains(QStringLiteral("Date range: From 1403/01/01 to 1403/02/01")), qPrintable(with));
    }

    void fileNameStaysInTheFolder()
    {
        StatementPdfInput input = clientInput({});
        // The name carries path parts. The file name has to lose the separators and the double dot
        // and still keep Karim, the part a reader recognises.
        input.clientName = QStringLiteral("../x/Karim");
        StatementPdfDocument document(StatementPdfKind::Client, QStringLiteral("fa"), input,
                                      PdfPageFormat::a4().landscape());
        const QString name = document.fileName();
        QVERIFY(!name.contains(QLatin1Char('/')));
        QVERIFY(!name.contains(QStringLiteral("..")));
        QVERIFY(name.startsWith(QStringLiteral("گزارش ")));
        // The slashes of the solar date become dashes, as 1403/01/05 becomes 1403-01-05. replace()
        // changes its string in place, hence the temporary copy.
        QVERIFY(name.endsWith(QString(PdfStatementValues::currentPersianDate()).replace('/', '-')
                              + QStringLiteral(".pdf")));
        QVERIFY(name.contains(QStringLiteral("Karim")));
    }
    // Amounts stored as text with thousands commas: the table prints them with their currency
    // and the first page's totals are the sums of those same rows.
    void textAmountsPrintAsTheTotalsCountThem_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("dollar");
        QTest::newRow("English") << QStringLiteral("en") << QStringLiteral("Dollar");
        QTest::newRow("Dari") << QStringLiteral("fa") << QStringLiteral("دالر");
        QTest::newRow("Pashto") << QStringLiteral("ps") << QStringLiteral("ډالر");
    }
    void textAmountsPrintAsTheTotalsCountThem()
    {
        QFETCH(QString, language);
        QFETCH(QString, dollar);
        // Makes a row the way the store gives it, as a map of column names, and reads it through
        // fromStoreRow(). The amount is a QVariant, so text such as 1,250 and a plain number such
        // as 750 take the same path. The sender is c1, the id handed to formatRows() below, so the
        // client is the sender in the three rows.
        const auto stored = [](const QString &id, const QString &type, const QVariant &amount,
                               const QString &currency) {
            return ClientTransactionRow::fromStoreRow(QVariantMap{{QStringLiteral("id"), id},
                               {QStringLiteral("sender_id"), QStringLiteral("c1")},
                               {QStringLiteral("type"), type},
                               {QStringLiteral("status"), QStringLiteral("Confirmed")},
                               {QStringLiteral("date_time"), QStringLiteral("2024-03-20T10:00:00Z")},
                               {QStringLiteral("sender_name"), QStringLiteral("Karim")},
                               {QStringLiteral("sender_amount"), amount},
                               {QStringLiteral("sender_currency"), currency},
                               {QStringLiteral("note"), QStringLiteral("row") + id}});
        };
        const QList<StatementRow> rows = ClientStatement::formatRows(
            {stored(QStringLiteral("1"), QStringLiteral("Deposit"), QStringLiteral("1,250"),
                    QStringLiteral("Afghani")),
             stored(QStringLiteral("2"), QStringLiteral("Withdrawal"), QStringLiteral("2,000.50"),
                    QStringLiteral("Dollar")),
             stored(QStringLiteral("3"), QStringLiteral("Deposit"), 750, QStringLiteral("Afghani"))},
            QStringLiteral("c1"), language, QString());
        double tableAfghani = 0;
        for (const StatementRow &r : rows) {
            if (r.senderCurrency == QLatin1String("Afghani"))
                tableAfghani += r.senderAmount;
        }
        StatementPdfDocument document(StatementPdfKind::Client, language, clientInput(rows),
                                      PdfPageFormat::a4().landscape());
        const QVariantMap summary = document.reportData().value(QStringLiteral("summary_data")).toMap();
        QCOMPARE(tableAfghani, 2000.0);
        QCOMPARE(summary.value(QStringLiteral("total_deposits_afghani")).toDouble(), tableAfghani);
        QCOMPARE(summary.value(QStringLiteral("total_withdrawals_dollar")).toDouble(), 2000.5);

        const QByteArray pdf = document.toPdf();
        keepSample(pdf, QStringLiteral("text-amounts-%1.pdf").arg(language));
        if (PdfTextExtraction::pdfToText(pdf).isNull())
            QSKIP("pdftotext is not installed");
        // The expected figures are formatted in the document's own language, since digits and
        // separators can differ from one language to another.
        const PdfStatementValues values{PdfLocaleText(language)};
        const QString first = pageText(pdf, 1);
        QVERIFY2(first.contains(values.formatAmount(2000)), qPrintable(first));
        QVERIFY2(first.contains(values.formatAmount(2000.5)), qPrintable(first));
        const QString table = pageText(pdf, 2);
        QVERIFY2(table.contains(values.formatAmount(1250)), qPrintable(table));
        QVERIFY2(table.contains(values.formatAmount(2000.5)), qPrintable(table));
        QVERIFY2(table.contains(values.formatAmount(750)), qPrintable(table));
        // The dollar row is the only one in dollars: its currency is printed with it.
        QVERIFY2(table.contains(dollar), qPrintable(table));
    }

    // The narrow commission column's English heading keeps the size of its neighbours' (its
    // column takes the width of the word), in portrait as in landscape.
    void narrowHeadingIsNotShrunk_data()
    {
        QTest::addColumn<bool>("landscape");
        QTest::newRow("landscape") << true;
        QTest::newRow("portrait") << false;
    }
    void narrowHeadingIsNotShrunk()
    {
        QFETCH(bool, landscape);
        StatementPdfInput input;
        // One short row is enough, because it is the headings that are measured. The accountant's
        // kind of document is used for its Commission column.
        input.transactions = {reportRow(1, TransactionType::Deposit, 1000, Currency::Afghani)};
        input.accountantName = QStringLiteral("Ahmad");
        input.shopName = QStringLiteral("Shop");
        const PdfPageFormat format = landscape ? PdfPageFormat::a4().landscape() : PdfPageFormat::a4();
        StatementPdfDocument document(StatementPdfKind::Accountant, QStringLiteral("en"), input, format);
        const QByteArray pdf = document.toPdf();
        const QList<PdfTextExtraction::Word> words = PdfTextExtraction::words(pdf, 2);
        if (words.isEmpty())
            QSKIP("pdftotext is not installed");
        // Gives the height of the first word that matches exactly, as a measure of its font size.
        // A word that is not on the page gives 0, which is why the height of Status is checked
        // first: with both at 0 the comparison would hold.
        const auto height = [&words](const QString &text) {
            for (const PdfTextExtraction::Word &word : words) {
                if (word.text == text)
                    return word.yMax - word.yMin;
            }
            return 0.0;
        };
        const double commission = height(QStringLiteral("Commission"));
        const double status = height(QStringLiteral("Status"));
        QVERIFY(status > 0);
        // The boxes need not be equally high, so a fifth of difference is allowed: with Status 10
        // high, Commission has to reach 8.
        QVERIFY2(commission >= 0.8 * status,
                 qPrintable(QStringLiteral("%1 against %2").arg(commission).arg(status)));
    }

    void accountantReportWithCommissions()
    {
        // The commissions of 50 and 10 replace the 5 set by reportRow() and add up to the 60 on
        // the summary page, across one row in Afghani and one in dollars. The first sender has a
        // father's name and the second has none, so the sender column shows both forms.
        Transaction afghani = reportRow(1, TransactionType::Deposit, 1000, Currency::Afghani);
        afghani.commissionAmount = 50;
        afghani.senderFatherName = QStringLiteral("Rahim");
        Transaction dollar = reportRow(2, TransactionType::Withdrawal, 200, Currency::Dollar);
        dollar.commissionAmount = 10;
        StatementPdfInput input;
        input.transactions = {afghani, dollar};
        input.accountantName = QStringLiteral("Ahmad");
        input.shopName = QStringLiteral("Shop");
        input.periodScopeLabel = QStringLiteral("Current period");
        StatementPdfDocument document(StatementPdfKind::Accountant, QStringLiteral("en"), input,
                                      PdfPageFormat::a4().landscape());
        const QByteArray pdf = document.toPdf();
        keepSample(pdf, QStringLiteral("accountant-en.pdf"));
        if (PdfTextExtraction::pdfToText(pdf).isNull())
            QSKIP("pdftotext is not installed");
        QCOMPARE(pdfPageCount(pdf), 2);
        const QString first = pageText(pdf, 1);
        QVERIFY2(first.contains(QStringLiteral("Accountant financial summary")), qPrintable(first));
        QVERIFY(first.contains(QStringLiteral("Accountant report")));
        QVERIFY(first.contains(QStringLiteral("Period: Current period")));
        QVERIFY(first.contains(QStringLiteral("Total commission 60")));
        QVERIFY(first.contains(QStringLiteral("Page 1 of 2")));
        QVERIFY(!first.contains(QStringLiteral("Client:")));
        const QString table = pageText(pdf, 2);
        QVERIFY2(table.contains(QStringLiteral("Accountant transactions")), qPrintable(table));
        QVERIFY(table.contains(QStringLiteral("Commission")));
        // The extracted text runs note, commission, status, so this also fixes the place of the
        // commission column between the other two.
        QVERIFY(table.contains(QStringLiteral("note1 50 Confirmed")));
        QVERIFY(table.contains(QStringLiteral("note2 10 Confirmed")));
        QVERIFY(table.contains(QStringLiteral("Sender1, child of Rahim")));
        QVERIFY(table.contains(QStringLiteral("Sender2 1403/01/05")));
        // The file name is in Dari even though the document's language is English.
        QVERIFY(document.fileName().startsWith(QStringLiteral("گزارش حساب صراف ")));
    }
};

// Starts a QCoreApplication, not a GUI application, so the documents have to be drawn without one.
// The moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestStatementPdfDocument)
#include "tst_statement_pdf_document.moc"

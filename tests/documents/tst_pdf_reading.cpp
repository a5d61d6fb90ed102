// The three documents as third-party readers take them: the text in reading order in readers
// built on poppler and on mupdf, brackets of mixed headings where the words they open stand,
// header columns that keep apart, and fonts embedded once, cut to the glyphs used, with their
// character maps, in a file that qpdf finds clean.
#include "documents/at_glance_pdf_document.h"
#include "documents/pdf/pdf_statement_values.h"
#include "documents/statement_pdf_document.h"
#include "support/pdf_text_extraction.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <optional>

using PdfTextExtraction::Word;

namespace {

// A Pashto name with ښ, ګ and a zero-width non-joiner.
const QString kPashtoName = QStringLiteral("ښکلې ګل‌جانه");
// Persian words followed by a Latin part in brackets: in a right-to-left line the brackets must
// still end up around the Latin words.
const QString kMixedShop = QStringLiteral("صرافی ښار نو (New City Exchange)");

// Keeps a PDF for viewing by hand when the environment variable names a directory. A file that
// can't be opened is passed over, so this never decides a test's outcome.
void keepSample(const QByteArray &pdf, const QString &name)
{
    const QString dir = qEnvironmentVariable("VANDRIMEL_PDF_SAMPLES");
    QFile file(dir + QLatin1Char('/') + name);
    // The directory is tested before the file is opened; with the variable unset, the path would
    // otherwise point to the root of the file system.
    if (!dir.isEmpty() && file.open(QIODevice::WriteOnly))
        file.write(pdf);
}

// A confirmed transaction of 5 Hamal 1403: odd ones deposits, even ones withdrawals.
Transaction row(int i, const QString &sender, const QString &note)
{
    Transaction t;
    t.id = QString::number(i);
    t.dateTime = QDateTime(QDate(2024, 3, 24), QTime(10, 0), Qt::UTC);
    // The type hangs on the number's parity and the amounts on its value: row 1 is a deposit of
    // 100, row 2 a withdrawal of 200. The expected summary amount in
    // piecesOfOneLineKeepTheirSpaces relies on this.
    t.type = i % 2 ? TransactionType::Deposit : TransactionType::Withdrawal;
    t.status = Status::Confirmed;
    t.senderName = sender;
    t.senderAmount = 100 * i;
    t.senderCurrency = Currency::Afghani;
    t.receiverType = ReceiverType::Other;
    t.customReceiverName = QStringLiteral("Wali");
    t.receiverAmount = 100 * i;
    t.receiverCurrency = Currency::Afghani;
    t.receiverPhoneNumber = QStringLiteral("0700000001");
    t.note = note;
    return t;
}

// The same transaction as a client statement shows it.
StatementRow statementRow(const Transaction &t)
{
    StatementRow r;
    r.confirmed = t.status == Status::Confirmed;
    r.type = t.type == TransactionType::Deposit ? QStringLiteral("رسید") : QStringLiteral("برد");
    r.amount = t.senderAmount;
    // The row's own currency carries the Persian name, while the sender's and receiver's
    // currencies below carry the wire name.
    r.currency = currencyPersianName(t.senderCurrency);
    r.senderAmount = t.senderAmount;
    r.senderCurrency = wireName(t.senderCurrency);
    r.receiverAmount = t.receiverAmount;
    // The receiver's currency, name and note are optional in a transaction but plain values in a
    // statement row, so missing ones become Afghani or an empty string.
    r.receiverCurrency = wireName(t.receiverCurrency.value_or(Currency::Afghani));
    r.receiverPhoneNumber = t.receiverPhoneNumber;
    r.senderName = t.senderName;
    r.receiverName = t.customReceiverName.value_or(QString());
    r.note = t.note.value_or(QString());
    // Written out by hand as the Solar Hijri form of 24 March 2024, the day row() sets. It isn't
    // derived from the transaction, so changing the date there means changing it here.
    r.date = QStringLiteral("1403/01/05");
    return r;
}

// The accountant's name, address and phone are words that headerColumnsKeepApart looks for on the
// page to find the accountant's column; change them in both places.
StatementPdfInput statementInput(const QString &clientName, const QString &shopName,
                                 const QList<Transaction> &rows = {})
{
    StatementPdfInput input;
    for (const Transaction &t : rows)
        input.rows.append(statementRow(t));
    input.accountantName = QStringLiteral("Zarif");
    input.accountantAddress = QStringLiteral("Herat Road");
    input.accountantPhone = QStringLiteral("0700111222");
    input.shopName = shopName;
    input.clientName = clientName;
    input.clientPhone = QStringLiteral("0799000111");
    return input;
}

// Renders a client statement to PDF bytes in memory. Without rows it still makes a whole document,
// which the heading and file-size tests use.
QByteArray statement(const QString &language, const QString &clientName,
                     const QString &shopName = QStringLiteral("Shop"), const QList<Transaction> &rows = {})
{
    StatementPdfDocument document(StatementPdfKind::Client, language,
                                  statementInput(clientName, shopName, rows),
                                  PdfPageFormat::a4().landscape());
    return document.toPdf();
}

// Starts from the same header data but fills the transactions instead of the rows and leaves the
// client's name empty. The list is taken by value so that it can be moved into the input.
QByteArray accountantReport(const QString &language, QList<Transaction> rows)
{
    StatementPdfInput input = statementInput(QString(), QStringLiteral("Shop"));
    input.transactions = std::move(rows);
    input.periodScopeLabel = QStringLiteral("Current period");
    StatementPdfDocument document(StatementPdfKind::Accountant, language, input,
                                  PdfPageFormat::a4().landscape());
    return document.toPdf();
}

// The named client comes first with a positive and a negative balance, and a second one has zeros
// throughout. This list is on upright A4, unlike the two landscape documents above.
QByteArray glance(const QString &language, const QString &clientName,
                  const QString &shopName = QStringLiteral("Shop"))
{
    QList<ClientBalanceEntry> entries{
        ClientBalanceEntry(QStringLiteral("1"), clientName, QString(), std::nullopt, 0, 0, 1500, 0, -20,
                           0, 0),
        ClientBalanceEntry(QStringLiteral("2"), QStringLiteral("Nabi"), QString(), std::nullopt, 0, 0,
                           0, 0, 0, 0, 0)};
    AtGlancePdfDocument document(language,
                                 {entries, QStringLiteral("Zarif"), shopName, QStringLiteral("Kabul"),
                                  QStringLiteral("0700111222")},
                                 PdfPageFormat::a4());
    return document.toPdf();
}

bool hasBracket(const QString &text)
{
    return text.contains(QLatin1Char('(')) || text.contains(QLatin1Char(')'));
}

// Turns a word into the form wordsOnThePage gives it. It swaps UTF-16 units, which suits the plain
// Persian words passed here but would tear apart a surrogate pair.
QString reversed(const QString &text)
{
    QString result = text;
    std::reverse(result.begin(), result.end());
    return result;
}

// The words of a page as they stand on it: poppler gives the letters of right-to-left text
// written in reading order one by one, so letters that touch on one line are joined again,
// left to right (a Persian word reads reversed here).
QList<Word> wordsOnThePage(const QByteArray &pdf, int page)
{
    QList<Word> words = PdfTextExtraction::words(pdf, page);
    // Tops that differ by at most 1 point count as one line, and within a line the order is left
    // to right. The joining below looks just at the previous word, so it depends on this order.
    std::sort(words.begin(), words.end(), [](const Word &a, const Word &b) {
        if (std::abs(a.yMin - b.yMin) > 1)
            return a.yMin < b.yMin;
        return a.xMin < b.xMin;
    });
    QList<Word> joined;
    for (const Word &word : std::as_const(words)) {
        // Joins a piece to the previous one if it is on the same line, starts no further left, and
        // leaves a gap under 0.6 points. After a piece ending at 100, one starting at 100.4 is
        // joined and one at 101 begins a new word.
        if (!joined.isEmpty() && std::abs(joined.last().yMin - word.yMin) <= 1
            && word.xMin - joined.last().xMax < 0.6 && word.xMin >= joined.last().xMin) {
            joined.last().text += word.text;
            // The right edge only grows, as a piece may lie within the width already covered. The
            // top and left edge stay those of the first piece.
            joined.last().xMax = std::max(joined.last().xMax, word.xMax);
        } else {
            joined.append(word);
        }
    }
    return joined;
}

// The first word above `below` that holds `part`.
std::optional<Word> wordWith(const QList<Word> &words, const QString &part, double below = 1e9)
{
    // The order of the list decides which match wins, and a word must lie wholly above the limit.
    // The default of 1e9 lies beyond any page, so it sets no limit.
    for (const Word &word : words) {
        if (word.yMax <= below && word.text.contains(part))
            return word;
    }
    // A missing word is an empty optional, which callers must test before they read its position.
    return std::nullopt;
}

} // namespace

// The tests render documents in memory and judge them by what outside tools read from the bytes,
// not by the writer's own state. The helper functions above build the input, and each data
// function renders its PDFs while it fills its table.
class TestPdfReading : public QObject
{
    Q_OBJECT

private slots:
    // Probes both text readers with a small document. Skipping here skips the whole class, as
    // nearly every test needs them; pdffonts and qpdf are asked for later, where they are used.
    void initTestCase()
    {
        // The test is for a null string, not an empty one: null is taken to mean that the tool
        // could not be run, while a page without text would be a different result.
        if (PdfTextExtraction::pdfToText(glance(QStringLiteral("en"), QStringLiteral("A"))).isNull())
            QSKIP("pdftotext is not installed");
        if (PdfTextExtraction::mutoolText(glance(QStringLiteral("en"), QStringLiteral("A"))).isNull())
            QSKIP("mutool is not installed");
    }

    void readsInReadingOrderInEveryReader_data()
    {
        QTest::addColumn<QByteArray>("pdf");
        QTest::addColumn<QStringList>("expected");
        // The name is expected back letter for letter, with ښ, ګ and the non-joiner, though each
        // document also prints labels of its own around it.
        const QString cleaned = kPashtoName;
        const QList<Transaction> rows{row(1, kPashtoName, QStringLiteral("حواله مشتری")),
                                     row(2, QStringLiteral("Karim"), QStringLiteral("note"))};
        QTest::newRow("statement fa") << statement(QStringLiteral("fa"), kPashtoName, QStringLiteral("Shop"), rows)
                                      << QStringList{QStringLiteral("مشتری"), QStringLiteral("صفحه"), cleaned};
        QTest::newRow("statement ps") << statement(QStringLiteral("ps"), kPashtoName, QStringLiteral("Shop"), rows)
                                      << QStringList{QStringLiteral("مشتری"), QStringLiteral("پاڼه"), cleaned};
        // The note is text typed by the user and is expected unchanged in both languages, whereas
        // the word for "page" differs between Dari and Pashto.
        QTest::newRow("report fa") << accountantReport(QStringLiteral("fa"), rows)
                                   << QStringList{QStringLiteral("حواله مشتری"), QStringLiteral("صفحه"), cleaned};
        QTest::newRow("report ps") << accountantReport(QStringLiteral("ps"), rows)
                                   << QStringList{QStringLiteral("حواله مشتری"), QStringLiteral("پاڼه"), cleaned};
        QTest::newRow("at a glance fa") << glance(QStringLiteral("fa"), kPashtoName)
                                        << QStringList{QStringLiteral("نام مشتری"), QStringLiteral("صفحه"), kPashtoName};
        QTest::newRow("at a glance ps") << glance(QStringLiteral("ps"), kPashtoName)
                                        << QStringList{QStringLiteral("پیرودونکي"), QStringLiteral("پاڼه"), kPashtoName};
    }
    void readsInReadingOrderInEveryReader()
    {
        QFETCH(QByteArray, pdf);
        QFETCH(QStringList, expected);
        // The row's tag becomes part of the file name with its spaces turned to hyphens:
        // "statement fa" is kept as "reading-statement-fa.pdf".
        keepSample(pdf, QStringLiteral("reading-%1.pdf").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))));
        const QString poppler = PdfTextExtraction::normalized(PdfTextExtraction::pdfToText(pdf));
        const QString mupdf = PdfTextExtraction::normalized(PdfTextExtraction::mutoolText(pdf));
        // Each text must be found as one unbroken piece in both readers, so letters in reversed
        // order or a split word fail. The message shows the first 600 characters the reader gave.
        for (const QString &text : std::as_const(expected)) {
            QVERIFY2(poppler.contains(text), qPrintable(text + QStringLiteral(" | poppler: ") + poppler.left(600)));
            QVERIFY2(mupdf.contains(text), qPrintable(text + QStringLiteral(" | mupdf: ") + mupdf.left(600)));
        }
    }

    // The words of a mixed heading where a reader sees them: the brackets stand at the Latin
    // words they enclose, none between the Latin and the Persian part.
    void bracketsOfMixedHeadings_data()
    {
        QTest::addColumn<QByteArray>("pdf");
        QTest::addColumn<QString>("firstLatin");
        QTest::addColumn<QString>("lastLatin");
        QTest::addColumn<QString>("persian");
        QTest::addColumn<bool>("persianRight"); // the Persian word stands right of the Latin ones
        for (const char *language : {"fa", "ps"}) {
            const QString code = QString::fromLatin1(language);
            QTest::addRow("shop name, statement %s", language)
                << statement(code, QStringLiteral("Karim"), kMixedShop) << QStringLiteral("New")
                << QStringLiteral("Exchange") << QStringLiteral("نو") << true;
            QTest::addRow("shop name, at a glance %s", language)
                << glance(code, QStringLiteral("Karim"), kMixedShop) << QStringLiteral("New")
                << QStringLiteral("Exchange") << QStringLiteral("نو") << true;
        }
        // The client's name is tried in English too. There the line runs left to right, so the
        // Persian word that comes first stands left of the Latin ones; in fa and ps it stands
        // right of them.
        for (const char *language : {"en", "fa", "ps"}) {
            const QString code = QString::fromLatin1(language);
            QTest::addRow("client name, statement %s", language)
                << statement(code, QStringLiteral("کریم (Karim Wali)")) << QStringLiteral("Karim")
                << QStringLiteral("Wali") << QStringLiteral("کریم") << (code != QLatin1String("en"));
        }
    }
    void bracketsOfMixedHeadings()
    {
        QFETCH(QByteArray, pdf);
        QFETCH(QString, firstLatin);
        QFETCH(QString, lastLatin);
        QFETCH(QString, persian);
        QFETCH(bool, persianRight);
        keepSample(pdf, QStringLiteral("brackets-%1.pdf").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))));
        // Positions matter here, not reading order, so the test takes the joined words as they
        // stand on the page instead of a reader's text.
        const QList<Word> words = wordsOnThePage(pdf, 1);
        const double header = 110; // the page header's band
        const auto first = wordWith(words, firstLatin, header);
        const auto last = wordWith(words, lastLatin, header);
        // Persian words read backwards in this list, so "نو" has to be looked up as "ون". The
        // Latin words are searched as written.
        const auto word = wordWith(words, reversed(persian), header);
        // All three must be found before their boxes are read below; reading an empty optional is
        // undefined.
        QVERIFY(first && last && word);
        // Either bracket is accepted at each end, because which of the two characters a reader
        // reports can depend on mirroring. What counts is that a bracket touches the Latin words
        // and not the Persian one.
        QVERIFY2(hasBracket(first->text), qPrintable(first->text));
        QVERIFY2(hasBracket(last->text), qPrintable(last->text));
        QVERIFY2(!hasBracket(word->text), qPrintable(word->text));
        // The Latin words keep their own left-to-right order even inside a right-to-left line.
        QVERIFY(first->xMax <= last->xMin);
        if (persianRight)
            QVERIFY2(last->xMax < word->xMin, qPrintable(QStringLiteral("%1 %2").arg(last->xMax).arg(word->xMin)));
        else
            QVERIFY2(word->xMax < first->xMin, qPrintable(QStringLiteral("%1 %2").arg(word->xMax).arg(first->xMin)));
    }

    // A very long client name must wrap within its own column of the page header and push into
    // neither the shop's name in the middle nor the accountant's details on the left.
    void headerColumnsKeepApart()
    {
        QStringList parts;
        // The parts are numbered from 0 and joined by spaces. Ten of them make 99 characters and
        // two more with two-digit numbers make 121, so the loop ends with twelve, the last being
        // "Longname11".
        while (parts.join(QLatin1Char(' ')).size() < 120)
            parts.append(QStringLiteral("Longname%1").arg(parts.size()));
        const QString longName = parts.join(QLatin1Char(' '));
        const QByteArray pdf = statement(QStringLiteral("en"), longName, QStringLiteral("Kabul Exchange"));
        keepSample(pdf, QStringLiteral("reading-long-name.pdf"));
        // Latin words come whole from poppler, so the joining of wordsOnThePage isn't needed here.
        const QList<Word> words = PdfTextExtraction::words(pdf, 1);
        const double header = 110;
        // Right edges start at 0 and left edges far off the page, so the first match of a column
        // sets them and later ones can only widen it.
        double accountantRight = 0, shopLeft = 1e9, shopRight = 0, clientLeft = 1e9;
        QSet<int> clientLines;
        for (const Word &word : words) {
            if (word.yMax > header)
                continue;
            // These are the label and the words statementInput puts into the accountant's column;
            // the rightmost edge among them is the column's edge.
            if (QStringList{QStringLiteral("Accountant:"), QStringLiteral("Zarif"), QStringLiteral("Herat"),
                            QStringLiteral("Road"), QStringLiteral("0700111222")}
                    .contains(word.text))
                accountantRight = std::max(accountantRight, word.xMax);
            if (word.text == QLatin1String("Kabul") || word.text == QLatin1String("Exchange")) {
                shopRight = std::max(shopRight, word.xMax);
                shopLeft = std::min(shopLeft, word.xMin);
            }
            if (word.text.startsWith(QLatin1String("Longname")) || word.text == QLatin1String("Client:")) {
                clientLeft = std::min(clientLeft, word.xMin);
                // Rounded tops go into a set, so several words on one line count once. The label
                // "Client:" is counted along with the name.
                clientLines.insert(qRound(word.yMin));
            }
        }
        // At least 6 points must lie between neighbouring columns: if the accountant's text ends
        // at 200, the shop's name may start at 206 but not at 205.
        QVERIFY2(accountantRight + 6 <= shopLeft, qPrintable(QStringLiteral("%1 %2").arg(accountantRight).arg(shopLeft)));
        QVERIFY2(shopRight + 6 <= clientLeft, qPrintable(QStringLiteral("%1 %2").arg(shopRight).arg(clientLeft)));
        // Two lines or more show that the name was wrapped, and more than three would break the
        // header's limit.
        QVERIFY2(clientLines.size() >= 2 && clientLines.size() <= 3, qPrintable(QString::number(clientLines.size())));
        // Every part of the name is there, over its lines.
        const QString text = PdfTextExtraction::normalized(PdfTextExtraction::pdfToText(pdf, 1, 1));
        // The last part would be the first to go if the name were cut, so finding it shows that
        // the end of the name is still there.
        QVERIFY(text.contains(parts.last()));

        // Far too long for three lines: the third ends in an ellipsis.
        const QByteArray elided = statement(QStringLiteral("en"), longName.repeated(4), QStringLiteral("Kabul Exchange"));
        // Four copies make 484 characters. They are joined without a space, but the word at each
        // seam, "Longname11Longname0", still starts with the prefix searched for below.
        QSet<int> lines;
        bool ellipsis = false;
        for (const Word &word : PdfTextExtraction::words(elided, 1)) {
            if (word.yMax > header || !word.text.startsWith(QLatin1String("Longname")))
                continue;
            lines.insert(qRound(word.yMin));
            // U+2026 is the single ellipsis character. The flag stays set once a word ending in it
            // is seen, whatever order the words come in.
            ellipsis = ellipsis || word.text.endsWith(QChar(0x2026));
        }
        QCOMPARE(lines.size(), 3);
        QVERIFY(ellipsis);
    }

    // A long client name must not shift the shop's name off the middle of the page in a
    // right-to-left header.
    void dariTitleStaysCentred()
    {
        const QString longName = QStringLiteral("عبدالرحیم ").repeated(12).trimmed();
        const PdfPageFormat format = PdfPageFormat::a4().landscape();
        const QByteArray pdf = statement(QStringLiteral("fa"), longName, QStringLiteral("صرافی نمونه"));
        double left = 1e9, right = 0;
        for (const Word &word : wordsOnThePage(pdf, 1)) {
            // Both words of the title are looked up reversed and limited to the header's band, and
            // their outer edges together give the title's extent.
            if (word.yMax < 110
                && (word.text == reversed(QStringLiteral("صرافی")) || word.text == reversed(QStringLiteral("نمونه")))) {
                left = std::min(left, word.xMin);
                right = std::max(right, word.xMax);
            }
        }
        // Fails when neither word was found, as left is then still 1e9 and right 0; the middle
        // computed below would mean nothing.
        QVERIFY(right > left);
        // The middle of the title may be off by less than 2 points. A4 landscape is about 842
        // points wide, so it has to lie near 421.
        QVERIFY2(std::abs((left + right) / 2 - format.width / 2) < 2,
                 qPrintable(QStringLiteral("%1 %2").arg((left + right) / 2).arg(format.width / 2)));
    }

    void reportHeaderNamesItsRange_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("expected");
        // Takes UTF-8 literals and converts them in one place; an empty literal stands for a date
        // that is not given.
        const auto add = [](const char *tag, const char *language, const char *start, const char *end,
                            const char *expected) {
            QTest::newRow(tag) << QString::fromUtf8(language) << QString::fromUtf8(start)
                               << QString::fromUtf8(end) << QString::fromUtf8(expected);
        };
        // Dates are expected with the month's name and without leading zeros: month 01 becomes حمل
        // and 12 becomes حوت, and "۰۱" becomes "۱". The digits stay Persian in English too.
        add("both, en", "en", "۱۴۰۳/۰۱/۰۱", "۱۴۰۳/۱۲/۲۹", "۱ حمل ۱۴۰۳ to ۲۹ حوت ۱۴۰۳");
        // Latin digits in the input lead to the same Persian digits in the text.
        add("both, fa", "fa", "1403/01/05", "1403/02/01", "۵ حمل ۱۴۰۳ تا ۱ ثور ۱۴۰۳");
        // With one end missing the wording changes to "from" or "until", and with both missing it
        // says that all dates are covered.
        add("start only, ps", "ps", "۱۴۰۳/۰۱/۰۱", "", "له ۱ حمل ۱۴۰۳ څخه");
        add("end only, en", "en", "", "۱۴۰۳/۰۱/۰۱", "Until ۱ حمل ۱۴۰۳");
        add("none, en", "en", "", "", "All dates");
        add("none, fa", "fa", "", "", "همه تاریخ‌ها");
    }
    void reportHeaderNamesItsRange()
    {
        QFETCH(QString, language);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, expected);
        StatementPdfInput input = statementInput(QString(), QStringLiteral("Shop"));
        input.periodScopeLabel = QStringLiteral("Current period");
        // A date is assigned just when the row has one, so the "none" rows test fields that were
        // left unset rather than set to an empty string.
        if (!start.isEmpty())
            input.startDate = start;
        if (!end.isEmpty())
            input.endDate = end;
        StatementPdfDocument document(StatementPdfKind::Accountant, language, input,
                                      PdfPageFormat::a4().landscape());
        // Compares the composed text directly, without rendering, so a failure here points to the
        // wording and not to the drawing.
        QCOMPARE(document.periodRangeText(), expected);
        if (language == QLatin1String("en") && start.isEmpty() && end.isEmpty()) {
            // On the page under the title, and no bare date in its place.
            const QString text = PdfTextExtraction::normalized(PdfTextExtraction::pdfToText(document.toPdf()));
            // The range and the period label have to follow one another with nothing between them,
            // which also shows that no other text was printed after the range.
            QVERIFY2(text.contains(QStringLiteral("All dates Period: Current period")), qPrintable(text.left(400)));
        }
    }

    // A name with an emoji and a letter of a script no bundled font has: every document is
    // made, the name's other words read back in both readers, and the file is clean.
    void namesWithCharactersNoFontHas_data()
    {
        QTest::addColumn<QByteArray>("pdf");
        // The emoji lies outside the basic plane and takes two UTF-16 units, while the Chinese
        // letter takes one, so both kinds of unknown character occur beside Latin and Persian
        // words.
        const QString name = QStringLiteral("Ahmad 😀 کریمی 中");
        const QList<Transaction> rows{row(1, name, QStringLiteral("note"))};
        for (const char *language : {"en", "fa", "ps"}) {
            const QString code = QString::fromLatin1(language);
            // The same name serves as client, shop and sender, so it passes through the page
            // header as well as the table cells.
            QTest::addRow("statement %s", language) << statement(code, name, name, rows);
            QTest::addRow("report %s", language) << accountantReport(code, rows);
            QTest::addRow("at a glance %s", language) << glance(code, name, name);
        }
    }
    void namesWithCharactersNoFontHas()
    {
        QFETCH(QByteArray, pdf);
        QVERIFY(pdf.startsWith("%PDF"));
        const QString poppler = PdfTextExtraction::normalized(PdfTextExtraction::pdfToText(pdf));
        const QString mupdf = PdfTextExtraction::normalized(PdfTextExtraction::mutoolText(pdf));
        // Just the words that the fonts can draw are looked for; what stands in place of the other
        // two characters is left open.
        for (const QString &word : {QStringLiteral("Ahmad"), QStringLiteral("کریمی")}) {
            QVERIFY2(poppler.contains(word), qPrintable(word + QStringLiteral(" | poppler: ") + poppler.left(600)));
            QVERIFY2(mupdf.contains(word), qPrintable(word + QStringLiteral(" | mupdf: ") + mupdf.left(600)));
        }
        const auto [exitCode, report] = PdfTextExtraction::qpdfCheck(pdf);
        // An exit code of -1 means that qpdf isn't there. The file check is then left out, while
        // the checks on the text above still count.
        if (exitCode != -1)
            QVERIFY2(exitCode == 0, qPrintable(report));
    }

    // Pieces of one line drawn apart are separate words in the text layer too: "Page 1 of 2"
    // and a summary label and its amount, in both readers, right to left as left to right.
    void piecesOfOneLineKeepTheirSpaces_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("expected");
        // Formats the expected amount with the documents' own number format, so the test checks
        // the space between label and amount without fixing how amounts are written.
        const PdfStatementValues dari{PdfLocaleText(QStringLiteral("fa"))};
        // The one row is number 1, a deposit of 100, so the total of deposits is 100 as well. Even
        // a statement with a single row is expected to have two pages.
        QTest::newRow("fa") << QStringLiteral("fa")
                            << QStringList{QStringLiteral("صفحه ۱ از ۲"), QStringLiteral("صفحه ۲ از ۲"),
                                           QStringLiteral("جمع کل رسید ") + dari.formatAmount(100)};
        QTest::newRow("ps") << QStringLiteral("ps")
                            << QStringList{QStringLiteral("پاڼه ۱ له ۲"), QStringLiteral("پاڼه ۲ له ۲")};
        QTest::newRow("en") << QStringLiteral("en")
                            << QStringList{QStringLiteral("Page 1 of 2"), QStringLiteral("Page 2 of 2")};
    }
    void piecesOfOneLineKeepTheirSpaces()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, expected);
        const QByteArray pdf = statement(language, QStringLiteral("Karim"), QStringLiteral("Shop"),
                                         {row(1, QStringLiteral("Karim"), QStringLiteral("note"))});
        keepSample(pdf, QStringLiteral("spaces-%1.pdf").arg(language));
        const QString poppler = PdfTextExtraction::normalized(PdfTextExtraction::pdfToText(pdf));
        const QString mupdf = PdfTextExtraction::normalized(PdfTextExtraction::mutoolText(pdf));
        // The texts are searched with their spaces, so a label run together with its number, such
        // as "صفحه۱", is not found and fails.
        for (const QString &text : std::as_const(expected)) {
            QVERIFY2(mupdf.contains(text), qPrintable(text + QStringLiteral(" | mupdf: ") + mupdf));
            QVERIFY2(poppler.contains(text), qPrintable(text + QStringLiteral(" | poppler: ") + poppler));
        }
    }

    // The cells of one table row are separate words in both readers, whatever their lines:
    // mupdf runs text on into the line before it when their baselines stand near, so a phone
    // number, the last line of a two-line Latin name or a Latin note would otherwise be glued
    // to the Persian word of the cell beside it ("Rahimi 4بانکي", "97چک").
    void cellsOfOneRowReadApart_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("ps") << QStringLiteral("ps");
        QTest::newRow("fa") << QStringLiteral("fa");
    }
    void cellsOfOneRowReadApart()
    {
        QFETCH(QString, language);
        QList<Transaction> rows;
        // One row for each of two currencies whose Persian names stand in cells beside Latin text,
        // the neighbours that could run together.
        for (const Currency currency : {Currency::Rial, Currency::ChequeToman}) {
            // The number comes from the rows already there, giving 1 and 2. Row 1 would be a
            // deposit by its parity, so the type is set afterwards to make both withdrawals.
            Transaction paid = row(int(rows.size()) + 1, QStringLiteral("Karim"), QStringLiteral("note"));
            paid.type = TransactionType::Withdrawal;
            // Long enough to wrap in its cell and ending in a digit, so a short last line stands
            // next to the Persian words of other cells.
            paid.customReceiverName = QStringLiteral("Mohammad Nabi Waliullah Rahimi 4");
            paid.receiverPhoneNumber = QStringLiteral("0700000097");
            paid.senderCurrency = currency;
            paid.receiverCurrency = currency;
            rows.append(paid);
        }
        const QByteArray pdf = accountantReport(language, rows);
        keepSample(pdf, QStringLiteral("row-cells-%1.pdf").arg(language));
        // A word with a Latin letter or digit next to an Arabic-script letter joins two cells:
        // no cell of these rows mixes the two.
        static const QRegularExpression glued(
            QStringLiteral("[A-Za-z0-9][\\x{0600}-\\x{06FF}]|[\\x{0600}-\\x{06FF}][A-Za-z0-9]"));
        // Splits the text at white space and returns the words in which the two scripts touch in
        // either order: "97چک" is returned, "0700000097" is not. The pattern is static, so the
        // lambda uses it without capturing it.
        const auto gluedWords = [](const QString &text) {
            QStringList found;
            for (const QString &word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
                if (glued.match(word).hasMatch())
                    found.append(word);
            }
            return found;
        };
        // The text from mutool is searched as it comes, since its own line breaks and spaces are
        // what keeps the cells apart; poppler's is normalized first.
        const QString mupdf = PdfTextExtraction::mutoolText(pdf);
        const QString poppler = PdfTextExtraction::normalized(PdfTextExtraction::pdfToText(pdf));
        // Makes sure that the name's last line was read at all; on an empty text the search for
        // glued words would find nothing and pass.
        QVERIFY2(mupdf.contains(QStringLiteral("Rahimi 4")), qPrintable(mupdf));
        QVERIFY2(gluedWords(mupdf).isEmpty(), qPrintable(gluedWords(mupdf).join(QLatin1Char(' '))));
        QVERIFY2(gluedWords(poppler).isEmpty(), qPrintable(gluedWords(poppler).join(QLatin1Char(' '))));
        for (const QString &word : {QStringLiteral("0700000097"), QStringLiteral("Rahimi"), QStringLiteral("note")})
            QVERIFY2(poppler.contains(word), qPrintable(word + QStringLiteral(" | poppler: ") + poppler));
    }

    // Contact details in a narrow note cell: the e-mail address and both phone numbers are
    // found whole by both readers, the digits in the order they were typed, never split
    // across lines.
    void contactDetailsInNotesReadWhole_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("note");
        // A number in local form inside right-to-left text, where its three groups of digits could
        // change places.
        const QString persian = QStringLiteral("لطفا با شماره 0799 123 456 تماس بگیرید یا به ahmad.karimi@example.com بنویسید");
        const QString english = QStringLiteral("Call +93 799 123 456 or write to ahmad.karimi@example.com today");
        QTest::newRow("Persian note, Dari report") << QStringLiteral("fa") << persian;
        // The notes are also paired with reports of the other direction, since the direction of
        // the document and that of the note need not agree.
        QTest::newRow("Persian note, English report") << QStringLiteral("en") << persian;
        QTest::newRow("English note, Pashto report") << QStringLiteral("ps") << english;
        QTest::newRow("English note, English report") << QStringLiteral("en") << english;
    }
    void contactDetailsInNotesReadWhole()
    {
        QFETCH(QString, language);
        QFETCH(QString, note);
        const QByteArray pdf = accountantReport(language, {row(1, QStringLiteral("Karim"), note)});
        keepSample(pdf, QStringLiteral("contacts-%1.pdf").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))));
        // The transaction is looked up on page 2 in poppler's text, while mupdf's text is taken
        // from the whole file.
        const QString poppler = PdfTextExtraction::normalized(PdfTextExtraction::pdfToText(pdf, 2, 2));
        const QString mupdf = PdfTextExtraction::normalized(PdfTextExtraction::mutoolText(pdf));
        QStringList expected{QStringLiteral("ahmad.karimi@example.com")};
        // Picks the phone number by the note's own content: a note with "+93" must give the
        // international form, the other one the local form, each with its spaces in place.
        expected << (note.contains(QStringLiteral("+93")) ? QStringLiteral("+93 799 123 456")
                                                          : QStringLiteral("0799 123 456"));
        for (const QString &text : std::as_const(expected)) {
            QVERIFY2(poppler.contains(text), qPrintable(text + QStringLiteral(" | poppler: ") + poppler));
            QVERIFY2(mupdf.contains(text), qPrintable(text + QStringLiteral(" | mupdf: ") + mupdf));
        }
    }

    // An address wider than its narrow note cell keeps the height of the table's text: it is
    // narrowed across to fit, not drawn small all over.
    void longAddressInNarrowNoteKeepsItsHeight_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("note");
        QTest::newRow("Persian note, Dari report")
            << QStringLiteral("fa")
            << QStringLiteral("پیام به abdulrahman.karimi.kabul@example.com فرستاده شد");
        QTest::newRow("English note, English report")
            << QStringLiteral("en")
            << QStringLiteral("Sent to abdulrahman.karimi.kabul@example.com today");
    }
    void longAddressInNarrowNoteKeepsItsHeight()
    {
        QFETCH(QString, language);
        QFETCH(QString, note);
        // Must be the same address as in both notes of the data function, because it is compared
        // as a whole word below.
        const QString address = QStringLiteral("abdulrahman.karimi.kabul@example.com");
        const QByteArray pdf = accountantReport(language, {row(1, QStringLiteral("Karim"), note)});
        keepSample(pdf, QStringLiteral("narrow-address-%1.pdf").arg(language));
        const QList<PdfTextExtraction::Word> words = PdfTextExtraction::words(pdf, 2);
        if (words.isEmpty())
            QSKIP("pdftotext is not installed");
        // Compares whole words, unlike wordWith, which accepts a part; an address broken over two
        // lines is therefore not found. Both returns name the optional type so that the lambda has
        // a single return type.
        const auto find = [&words](const QString &text) {
            for (const PdfTextExtraction::Word &word : words) {
                if (word.text == text)
                    return std::optional<PdfTextExtraction::Word>(word);
            }
            return std::optional<PdfTextExtraction::Word>();
        };
        const auto found = find(address);
        QVERIFY2(found, "the address is not one word of the page");
        // The sender's name is set in the table's size, as the note is (poppler gives Arabic-script
        // words letter by letter, so a Latin cell is the measure).
        const auto neighbour = find(QStringLiteral("Karim"));
        QVERIFY(neighbour);
        // The height of a word's box follows the font size. Narrowing the letters sideways leaves
        // it as it is, while a smaller font would lower it.
        const double height = found->yMax - found->yMin;
        const double neighbourHeight = neighbour->yMax - neighbour->yMin;
        // Leaves a tenth for rounding and differences between the fonts: beside a neighbour 10
        // points high the address must be higher than 9.
        QVERIFY2(height > 0.9 * neighbourHeight,
                 qPrintable(QStringLiteral("%1 against %2").arg(height).arg(neighbourHeight)));
    }

    void fontsEmbeddedOnceAsSubsets_data()
    {
        QTest::addColumn<QByteArray>("pdf");
        QTest::addColumn<int>("maxBytes"); // 0: no limit here
        for (const char *language : {"en", "fa", "ps"}) {
            const QString code = QString::fromLatin1(language);
            // Just the statement without rows has a size limit, 80 * 1024 = 81920 bytes; it
            // contains little but the embedded fonts, so whole fonts instead of subsets would show
            // here.
            QTest::addRow("empty statement %s", language)
                << statement(code, QStringLiteral("Karim")) << 80 * 1024;
            QTest::addRow("report %s", language)
                << accountantReport(code, {row(1, kPashtoName, QStringLiteral("حواله مشتری")),
                                           row(2, QStringLiteral("Karim (کریم)"), QStringLiteral("note"))})
                << 0;
            QTest::addRow("at a glance %s", language) << glance(code, kPashtoName, kMixedShop) << 0;
        }
    }
    void fontsEmbeddedOnceAsSubsets()
    {
        QFETCH(QByteArray, pdf);
        QFETCH(int, maxBytes);
        qInfo("%s: %lld bytes", QTest::currentDataTag(), qlonglong(pdf.size()));
        if (maxBytes > 0)
            QVERIFY2(pdf.size() <= maxBytes, qPrintable(QString::number(pdf.size())));
        // Comes after the size check, so that check still counts on a machine without pdffonts,
        // where the empty list leads to a skip.
        const QList<PdfTextExtraction::FontRow> fonts = PdfTextExtraction::fonts(pdf);
        if (fonts.isEmpty())
            QSKIP("pdffonts is not installed");
        QSet<QString> faces;
        for (const auto &font : fonts) {
            // The character map (ToUnicode) is what lets readers turn glyph numbers back into
            // text, so it is required along with embedding and subsetting.
            QVERIFY2(font.embedded && font.subset && font.toUnicode, qPrintable(font.name));
            // A subset's name starts with a tag and a plus sign, as in "ABCDEF+Face-Bold". Two
            // subsets of one face would differ in the tag, so the part after the plus is what must
            // not occur twice.
            const QString face = font.name.section(QLatin1Char('+'), 1);
            QVERIFY2(!faces.contains(face), qPrintable(face + QStringLiteral(" embedded twice")));
            faces.insert(face);
        }
        const auto [exitCode, report] = PdfTextExtraction::qpdfCheck(pdf);
        if (exitCode == -1)
            QSKIP("qpdf is not installed");
        // The report is searched for warnings as well, in any letter case, so the exit code alone
        // isn't enough to pass.
        QVERIFY2(exitCode == 0 && !report.contains(QStringLiteral("WARNING"), Qt::CaseInsensitive),
                 qPrintable(report));
    }
};

QTEST_GUILESS_MAIN(TestPdfReading)
#include "tst_pdf_reading.moc"

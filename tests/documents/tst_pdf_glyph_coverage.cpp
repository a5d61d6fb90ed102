// Every character a document prints has a glyph in the font that draws it: no document of any
// language may carry an empty box (.notdef), neither in the drawn outlines nor in the text layer.
#include "documents/at_glance_pdf_document.h"
#include "documents/pdf/pdf_document_writer.h"
#include "documents/shaping/harfbuzz_unicode_properties.h"
#include "documents/shaping/shaped_font.h"
#include "documents/statement_pdf_document.h"

#include <QTest>

namespace {

// A real writer that notes every character written without a glyph and every drawn glyph 0.
class GlyphCheckingWriter : public PdfDocumentWriter
{
public:
    using PdfDocumentWriter::PdfDocumentWriter;

    // Findings pile up over the whole rendering, in drawing order and with duplicates, because the
    // test only asks whether the list is empty and prints it if not.
    QStringList missing;

    // Notes the fault first and then hands the call on unchanged, so the document goes through the
    // real drawing code and one rendering can report several gaps.
    void fillGlyph(const ShapedFont &font, quint32 glyphId, const GlyphOutline &outline,
                   const QPointF &origin, double scale) override
    {
        // Glyph 0 is .notdef by the font format's own rule. A glyph id no longer tells which
        // character it came from, so the message can name just the font.
        if (glyphId == 0)
            missing.append(QStringLiteral("outline .notdef in %1").arg(font.name()));
        PdfDocumentWriter::fillGlyph(font, glyphId, outline, origin, scale);
    }

    void fillGlyphRun(const ShapedFont &font, const QList<ShapedGlyph> &glyphs, const QPointF &origin,
                      double scale) override
    {
        for (const ShapedGlyph &glyph : glyphs) {
            if (glyph.glyphId == 0)
                missing.append(QStringLiteral("outline .notdef in %1").arg(font.name()));
        }
        PdfDocumentWriter::fillGlyphRun(font, glyphs, origin, scale);
    }

    // This call carries both the shaped glyphs and their text, so it is checked twice: the glyphs
    // for what is drawn, the characters for what the text layer says. Shaping may join or replace
    // characters, so neither check stands in for the other.
    void drawShapedRun(const ShapedFont &font, const QList<ShapedGlyph> &glyphs, const QString &text,
                       bool rightToLeft, const QPointF &origin, double fontSize) override
    {
        for (const ShapedGlyph &glyph : glyphs) {
            if (glyph.glyphId == 0)
                missing.append(QStringLiteral("outline .notdef in %1").arg(font.name()));
        }
        // Walks code points rather than UTF-16 units; a character outside the basic plane would
        // otherwise be looked up as two surrogate halves, which no font maps.
        for (const char32_t c : HarfBuzzUnicodeProperties::codePoints(text)) {
            if (font.nominalGlyph(c) == 0) {
                // The code is padded to four hex digits, so U+06AF appears as "U+06af". Text and
                // font name go in through one arg() call, which fills both markers in a single
                // pass; a "%1" inside the printed text is therefore not taken for a marker.
                missing.append(QStringLiteral("U+%1 in \"%2\" (%3, layer)")
                                   .arg(quint32(c), 4, 16, QLatin1Char('0'))
                                   .arg(text, font.name()));
            }
        }
        PdfDocumentWriter::drawShapedRun(font, glyphs, text, rightToLeft, origin, fontSize);
    }

    void drawText(const ShapedFont &font, const QString &text, const QPointF &baseline,
                  double fontSize, bool invisible, double fitWidth, bool rightToLeft) override
    {
        for (const char32_t c : HarfBuzzUnicodeProperties::codePoints(text)) {
            if (font.nominalGlyph(c) == 0) {
                // Same lookup as for the text of a shaped run, but this call serves two uses, and
                // the invisible flag decides whether the message says "layer" or "text".
                missing.append(QStringLiteral("U+%1 in \"%2\" (%3, %4)")
                                   .arg(quint32(c), 4, 16, QLatin1Char('0'))
                                   .arg(text, font.name(),
                                        invisible ? QStringLiteral("layer") : QStringLiteral("text")));
            }
        }
        PdfDocumentWriter::drawText(font, text, baseline, fontSize, invisible, fitWidth, rightToLeft);
    }
};

// Dates with "/" and "-", negative balances, phone numbers with "+", Latin, Persian and
// Pashto letters, brackets and commas: what the documents really print.
StatementRow row(int i, const QString &type, double amount, const QString &date)
{
    StatementRow r;
    // Odd rows are confirmed and even ones are not, so the four rows of the statement show both
    // states.
    r.confirmed = i % 2;
    r.type = type;
    r.amount = amount;
    r.currency = QStringLiteral("دالر");
    // A fixed negative fraction puts a minus sign and a decimal separator into every row, whatever
    // amount the caller passes.
    r.commissionAmount = -5.5;
    r.senderAmount = amount;
    r.senderCurrency = QStringLiteral("Dollar");
    r.receiverAmount = amount;
    r.receiverCurrency = QStringLiteral("Afghani");
    r.receiverPhoneNumber = QStringLiteral("+93 700-111-22%1").arg(i);
    r.senderName = QStringLiteral("ګل‌احمد (Gul) %1").arg(i);
    r.receiverName = QStringLiteral("Wali-Khan/%1").arg(i);
    // Mixes Latin and Persian digits with plus, percent, slash and hash signs. The percent sign
    // after 50 is followed by a space, so arg() leaves it alone and fills the last marker: i = 2
    // ends in "note #2".
    r.note = QStringLiteral("یادداشت: +50% - ۱۲/۳, note #%1").arg(i);
    r.date = date;
    return r;
}

// The same row as a transaction of the accountant's report, with the sender's father.
Transaction transaction(int i, TransactionType type, double amount, const QDateTime &when)
{
    Transaction t;
    t.id = QString::number(i);
    t.dateTime = when;
    t.type = type;
    // Follows the same parity as row(): 1 and 3 confirmed, 2 and 4 pending.
    t.status = i % 2 ? Status::Confirmed : Status::Pending;
    t.commissionAmount = -5.5;
    t.senderAmount = amount;
    t.senderCurrency = Currency::Dollar;
    t.receiverType = ReceiverType::Other;
    t.receiverAmount = amount;
    t.receiverCurrency = Currency::Afghani;
    t.receiverPhoneNumber = QStringLiteral("+93 700-111-22%1").arg(i);
    t.senderName = QStringLiteral("ګل‌احمد (Gul) %1").arg(i);
    t.senderFatherName = QStringLiteral("محمد");
    t.customReceiverName = QStringLiteral("Wali-Khan/%1").arg(i);
    t.note = QStringLiteral("یادداشت: +50% - ۱۲/۳, note #%1").arg(i);
    return t;
}

// The kind decides which list is filled: rows for a client statement, transactions for the
// accountant's report. The other list stays empty, while the names, addresses and dates below are
// set for both.
StatementPdfInput statementInput(StatementPdfKind kind)
{
    StatementPdfInput input;
    if (kind == StatementPdfKind::Client) {
        // The dates are plain strings here, so each row brings another shape: slashes, hyphens, an
        // ISO time stamp, and a day with its month name in Persian digits.
        input.rows = {row(1, QStringLiteral("رسید"), 1000, QStringLiteral("1403/01/05")),
                      row(2, QStringLiteral("برد"), 25000, QStringLiteral("1403-02-10")),
                      row(3, QStringLiteral("برد"), 1500.75, QStringLiteral("2024-04-01T10:00:00Z")),
                      row(4, QStringLiteral("رسید"), 300, QStringLiteral("۵ حمل ۱۴۰۳"))};
    } else {
        // These dates are real instants, given in UTC so that they don't move with the time zone
        // of the machine that runs the test.
        input.transactions = {
            transaction(1, TransactionType::Deposit, 1000, QDateTime(QDate(2024, 3, 24), QTime(8, 0), Qt::UTC)),
            transaction(2, TransactionType::Withdrawal, 25000, QDateTime(QDate(2024, 4, 29), QTime(8, 0), Qt::UTC)),
            transaction(3, TransactionType::Withdrawal, 1500.75, QDateTime(QDate(2024, 4, 1), QTime(10, 0), Qt::UTC)),
            transaction(4, TransactionType::Deposit, 300, QDateTime(QDate(2024, 3, 24), QTime(20, 0), Qt::UTC))};
    }
    input.accountantName = QStringLiteral("احمد");
    input.accountantAddress = QStringLiteral("کابل، سړک ۳ - دکان 4/2");
    input.accountantPhone = QStringLiteral("+93 700 111 222");
    input.shopName = QStringLiteral("صرافي (Shop)");
    input.startDate = QStringLiteral("1403/01/01");
    input.endDate = QStringLiteral("1403/12/29");
    input.periodScopeLabel = QStringLiteral("۱۴۰۳/۰۱/۰۱ - ۱۴۰۳/۱۲/۲۹");
    input.clientName = QStringLiteral("کریم");
    input.clientPhone = QStringLiteral("+93 799-000-111");
    input.clientFatherName = QStringLiteral("نبي");
    return input;
}

// The first client has negative, fractional and zero balances and a phone number; the second has
// no father or phone and zeros throughout, so missing values are printed too.
AtGlancePdfInput glanceInput()
{
    return {{ClientBalanceEntry(QStringLiteral("1"), QStringLiteral("ګل‌احمد"), QStringLiteral("Father"),
                                QStringLiteral("+93 700-000-000"), -1500, 0, 2500.5, -7, 20, 0, -3),
             ClientBalanceEntry(QStringLiteral("2"), QStringLiteral("Nabi (N/A)"), std::nullopt,
                                std::nullopt, 0, 0, 0, 0, 0, 0, 0)},
            QStringLiteral("احمد"),
            QStringLiteral("صرافي"),
            QStringLiteral("کابل - 4/2"),
            QStringLiteral("+93 700 111 222")};
}

} // namespace

class TestPdfGlyphCoverage : public QObject
{
    Q_OBJECT

private slots:
    void everyPrintedCharacterHasAGlyph_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("language");
        for (const char *language : {"en", "fa", "ps"}) {
            // Three languages times three documents give nine rows, tagged for instance "at a
            // glance fa". The test function compares these document names literally, so both
            // places must change together.
            for (const char *document : {"client statement", "accountant report", "at a glance"})
                QTest::addRow("%s %s", document, language) << QString::fromLatin1(document)
                                                             << QString::fromLatin1(language);
        }
    }

    void everyPrintedCharacterHasAGlyph()
    {
        QFETCH(QString, document);
        QFETCH(QString, language);
        const bool glance = document == QLatin1String("at a glance");
        const PdfPageFormat format = glance ? PdfPageFormat::a4() : PdfPageFormat::a4().landscape();
        // The writer's page takes its size from the same format the document is laid out with:
        // upright A4 for the at-a-glance list, landscape for the other two.
        GlyphCheckingWriter writer(QSizeF(format.width, format.height));
        int pages = 0;
        if (glance) {
            AtGlancePdfDocument list(language, glanceInput(), format);
            pages = list.render(writer);
        } else {
            const StatementPdfKind kind = document == QLatin1String("client statement")
                                              ? StatementPdfKind::Client
                                              : StatementPdfKind::Accountant;
            StatementPdfDocument statement(kind, language, statementInput(kind), format);
            pages = statement.render(writer);
        }
        // Without this check a document that drew nothing would pass, since its list of missing
        // glyphs would be empty as well.
        QVERIFY(pages >= 1);
        QVERIFY2(writer.missing.isEmpty(), qPrintable(writer.missing.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestPdfGlyphCoverage)
#include "tst_pdf_glyph_coverage.moc"

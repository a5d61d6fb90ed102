/*
 * Checks how Dari and Pashto text becomes page elements and how those elements end up in a PDF or
 * on a painter. A renderer is loaded per language, build() turns a string into a plain or a shaped
 * element, and the element is either laid out and painted directly or handed to a PageFlow that
 * renders into a PdfDocumentWriter. The finished bytes are then read twice: as raw content
 * streams, to see which operators and forms were written, and through external text tools, to see
 * what a reader would get. Checks that need such a tool skip when it gives no result, so a run
 * without the tools covers less. The two loaded renderers are shared by the tests, while
 * documents, flows and elements are made afresh in each.
 */
#include "documents/pdf/page_flow.h"
#include "documents/pdf/painter_page_canvas.h"
#include "documents/pdf/pdf_document_writer.h"
#include "documents/pdf/pdf_vector_text_renderer.h"
#include "documents/pdf/plain_text_element.h"
#include "documents/shaping/harfbuzz_shaper.h"
#include "documents/shaping/harfbuzz_unicode_properties.h"
#include "documents/shaping/shaped_font.h"
#include "documents/shaping/shaped_text.h"
#include "support/pdf_text_extraction.h"
#include "support/recording_page_canvas.h"

#include <QImage>
#include <QMap>
#include <QRegularExpression>
#include <QPainter>
#include <QSet>
#include <QTransform>
#include <QtTest>

#include <algorithm>
#include <utility>

namespace {

// Sizes are in PDF points of 1/72 inch: 210 mm is 210 / 25.4 * 72 = 595.276, and 297 mm gives
// 841.89.
QSizeF a4()
{
    return QSizeF(595.276, 841.89);
}

// Keeps a written sample where VANDRIMEL_PDF_SAMPLES points, to look at its pages.
void keepSample(const QByteArray &pdf, const QString &name)
{
    const QString dir = qEnvironmentVariable("VANDRIMEL_PDF_SAMPLES");
    // With the variable unset nothing is written, so an ordinary run leaves no files behind.
    if (dir.isEmpty())
        return;
    QFile file(dir + QLatin1Char('/') + name);
    // A file that cannot be opened is passed over: the sample is only for looking at and must not
    // decide a test.
    if (file.open(QIODevice::WriteOnly))
        file.write(pdf);
}

// qUncompress wants zlib data behind a four-byte big-endian size, which a PDF stream lacks, so one
// is put in front.
QByteArray inflate(const QByteArray &stream)
{
    QByteArray sized(4, '\0');
    // The real size is unknown here, so it is estimated generously: a stream of 100 bytes
    // announces 100 * 20 + 1024 = 3024.
    qToBigEndian<quint32>(quint32(stream.size() * 20 + 1024), sized.data());
    return qUncompress(sized + stream);
}

// The decoded content of every stream of a PDF this writer made.
QList<QByteArray> streams(const QByteArray &pdf)
{
    // Walks the raw bytes instead of parsing the PDF, so it depends on the writer's layout: the
    // dictionary closes with ">>", then "stream" on a line of its own, and /Length is a direct
    // number with a space after it.
    QList<QByteArray> result;
    qsizetype at = 0;
    while ((at = pdf.indexOf(">>\nstream\n", at)) >= 0) {
        // Steps over ">>" and its newline, so that the head below holds the whole dictionary and
        // the position rests on the word "stream".
        at += 3;
        // Searching backwards finds the nearest "<<", so /Length and /FlateDecode have to stand
        // after any nested dictionary.
        const qsizetype dictionary = pdf.lastIndexOf("<<", at);
        const QByteArray head = pdf.mid(dictionary, at - dictionary);
        // The space after the key keeps /Length1, the entry of a font program, from matching.
        const qsizetype lengthAt = head.indexOf("/Length ");
        const int length = head.mid(lengthAt + 8).split(' ').first().trimmed().toInt();
        // The 7 is "stream" and its newline; the body is cut by its stated length, since binary
        // data may hold any bytes.
        const QByteArray body = pdf.mid(at + 7, length);
        result.append(head.contains("/FlateDecode") ? inflate(body) : body);
        // Jumping past the body keeps bytes inside it from being taken for the start of another
        // stream.
        at += 7 + length;
    }
    return result;
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the rows for the slot of
// the same name, which then runs once per row.
class TestPdfVectorTextRenderer : public QObject
{
    Q_OBJECT

    std::unique_ptr<PdfVectorTextRenderer> m_dari;
    // Loaded once and used by many tests, so a test that disposes a renderer has to load its own.
    std::unique_ptr<PdfVectorTextRenderer> m_pashto;

private slots:
    // Qt Test calls this once before the first test. The Dari code is given in capitals on
    // purpose: fontsByLanguage() expects it back as "fa".
    void initTestCase()
    {
        m_dari = PdfVectorTextRenderer::load(QStringLiteral("FA"));
        m_pashto = PdfVectorTextRenderer::load(QStringLiteral("ps"));
    }

    // The two languages use the same pair of font families in opposite order: the primary of one
    // is the fallback of the other.
    void fontsByLanguage()
    {
        QCOMPARE(m_dari->language(), QStringLiteral("fa"));
        QCOMPARE(m_dari->regularPrimary()->name(), QStringLiteral("Vazirmatn Regular"));
        QCOMPARE(m_dari->boldFallback()->name(), QStringLiteral("NotoNaskhArabic Bold"));
        QCOMPARE(m_pashto->regularPrimary()->name(), QStringLiteral("NotoNaskhArabic Regular"));
        QCOMPARE(m_pashto->boldFallback()->name(), QStringLiteral("Vazirmatn Bold"));
        const auto empty = PdfVectorTextRenderer::empty();
        QCOMPARE(empty->language(), QStringLiteral("en"));
        // The empty renderer still answers with a language, so callers tell it apart by
        // isLoaded().
        QVERIFY(!empty->isLoaded());
    }

    void strongRightToLeft_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("strong");
        QTest::newRow("persian word") << QStringLiteral("کابل") << true;
        // Digits alone do not make a text right-to-left, whichever script they come from; this is
        // what keeps amounts plain.
        QTest::newRow("persian digits") << QStringLiteral("۱۲۵۰۰") << false;
        QTest::newRow("persian digits, latin comma") << QStringLiteral("۱۲,۵۰۰") << false;
        // The Arabic thousands separator is a letter of the Arabic block, so it counts.
        QTest::newRow("arabic thousands separator") << QStringLiteral("۱۲٬۵۰۰") << true;
        QTest::newRow("arabic-indic digits") << QStringLiteral("١٢٣") << false;
        QTest::newRow("latin and punctuation") << QStringLiteral("USD 1,500.00 (ok)") << false;
        // U+FEB3 lies in the Arabic Presentation Forms-B block, far from the basic Arabic letters,
        // so a check of the basic block alone would miss it.
        QTest::newRow("presentation form") << QString(QChar(0xFEB3)) << true;
        QTest::newRow("hebrew") << QStringLiteral("שלום") << true;
        QTest::newRow("empty") << QString() << false;
    }
    void strongRightToLeft()
    {
        QFETCH(QString, text);
        QFETCH(bool, strong);
        QCOMPARE(PdfVectorTextRenderer::containsStrongRtlText(text), strong);
        // The direction follows from the same question: without a strong right-to-left character,
        // the empty string included, a text runs left to right.
        QVERIFY(PdfVectorTextRenderer::directionForText(text)
                == (strong ? PdfTextDirection::RightToLeft : PdfTextDirection::LeftToRight));
    }

    // The element type is the result under test, so dynamic_cast is used: it gives null for the
    // wrong type and QVERIFY stops there before the pointer is used.
    void buildChoosesTheElement()
    {
        const ShapedFont *latin = m_dari->regularPrimary();
        // An amount in Persian digits is plain, left-to-right text, never shaped.
        auto amount = m_dari->build(QStringLiteral("۱۲۵۰۰"), latin, PdfTextDirection::RightToLeft, 10);
        auto *plain = dynamic_cast<PlainTextElement *>(amount.get());
        QVERIFY(plain);
        // Right-to-left was asked for, but the text has no strong letter, so the request is
        // overridden.
        QVERIFY(plain->style().direction == PdfTextDirection::LeftToRight);
        QCOMPARE(plain->style().color, QColor(0, 0, 0, 255));

        auto word = m_dari->build(QStringLiteral("کابل"), latin, PdfTextDirection::RightToLeft, 10,
                                  {.softWrap = false, .textAlign = PdfTextAlign::Left});
        auto *shaped = dynamic_cast<ShapedText *>(word.get());
        QVERIFY(shaped);
        // Turning soft wrap off comes out as a limit of one line.
        QVERIFY(shaped->maximumLines() == 1);
        // Alignment is stored relative to the reading direction: in a right-to-left line the left
        // side is the end, so Left becomes End.
        QVERIFY(shaped->style().align == ShapedTextAlign::End);
        QCOMPARE(shaped->language(), QStringLiteral("fa"));
        QCOMPARE(shaped->style().fontSize, 10.0);

        auto free = m_dari->build(QStringLiteral("کابل"), latin, std::nullopt, 10,
                                  {.argb = 0x80FF0000, .bold = true});
        auto *bold = dynamic_cast<ShapedText *>(free.get());
        QVERIFY(bold);
        // With wrapping left at its default there is no line limit, and a direction that was not
        // given stays unset in the style.
        QVERIFY(!bold->maximumLines());
        QVERIFY(!bold->style().direction);
        QCOMPARE(bold->style().primaryFont, m_dari->boldPrimary());
        // The colour is packed as alpha, red, green, blue: 0x80FF0000 is alpha 0x80 = 128 and red
        // 0xFF = 255, while QColor takes alpha last.
        QCOMPARE(bold->style().color, QColor(255, 0, 0, 128));
        // A Pashto letter in a Dari document is shaped as Pashto.
        auto pashtoWord = m_dari->build(QStringLiteral("ښه"), latin, std::nullopt, 10);
        // The language is chosen by the text and not only by the renderer, which was loaded for
        // Dari.
        QCOMPARE(static_cast<ShapedText *>(pashtoWord.get())->language(), QStringLiteral("ps"));
    }

    // Text shaped as Pashto is set 8 percent larger, 10 * 1.08 = 10.8, while Latin text from the
    // same renderer keeps the size asked for.
    void pashtoTextIsEnlarged()
    {
        const ShapedFont *latin = m_pashto->regularFallback();
        auto pashto = m_pashto->build(QStringLiteral("پښتو"), latin, PdfTextDirection::RightToLeft, 10);
        QCOMPARE(static_cast<ShapedText *>(pashto.get())->style().fontSize, 10.8);
        QCOMPARE(static_cast<ShapedText *>(pashto.get())->language(), QStringLiteral("ps"));
        auto latinText = m_pashto->build(QStringLiteral("Kabul"), latin, std::nullopt, 10);
        QCOMPARE(static_cast<PlainTextElement *>(latinText.get())->style().fontSize, 10.0);
    }

    void disposedRendererBuildsPlainText()
    {
        auto renderer = PdfVectorTextRenderer::load(QStringLiteral("fa"));
        // The font is loaded apart from the renderer, so it stays valid after the dispose() calls
        // below.
        auto latin = ShapedFont::fromBytes(
            PdfVectorTextRenderer::readFontAsset(QStringLiteral("assets/fonts/Vazirmatn-Regular.ttf")),
            QStringLiteral("Latin"));
        renderer->dispose();
        // The second call checks that disposing twice does no harm.
        renderer->dispose();
        QCOMPARE(renderer->language(), QStringLiteral("fa"));
        auto element = renderer->build(QStringLiteral("کابل"), latin.get(),
                                       PdfTextDirection::RightToLeft, 10);
        auto *plain = dynamic_cast<PlainTextElement *>(element.get());
        QVERIFY(plain);
        QCOMPARE(plain->style().font, latin.get());
        // Unlike the amount in Persian digits, this word has strong letters, so the plain element
        // keeps the direction asked for.
        QVERIFY(plain->style().direction == PdfTextDirection::RightToLeft);
    }

    // A missing font has to throw rather than come back as empty bytes.
    void missingAssetFailsTheLoad()
    {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 PdfVectorTextRenderer::readFontAsset(QStringLiteral("assets/fonts/None.ttf")));
    }

    // Lines as the reader sees them: the text layer extracts as the logical text, words in
    // reading order, while every glyph on the page is a filled outline.
    void extractsLogicalText_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::newRow("persian") << QStringLiteral("fa")
                                 << QStringLiteral("صورت حساب مشتری در ولایت کابل می‌شود");
        QTest::newRow("pashto") << QStringLiteral("ps")
                                << QStringLiteral("د پیسو لېږد ډېر ښه او ګړندی دی");
        QTest::newRow("persian, digits and latin")
            << QStringLiteral("fa") << QStringLiteral("مبلغ 1500 دالر USD و ۲۵۰۰ افغانی در 1403/01/05");
    }
    // Sends one line through build(), the page flow and the writer, then checks three things on
    // the same bytes: the extracted text, the text operators in the streams, and the size of the
    // drawn glyphs.
    void extractsLogicalText()
    {
        QFETCH(QString, language);
        QFETCH(QString, text);
        const PdfVectorTextRenderer &renderer = language == QLatin1String("ps") ? *m_pashto : *m_dari;
        PdfDocumentWriter writer(a4());
        PageFlow flow;
        flow.add(renderer.build(text, renderer.regularPrimary(), PdfTextDirection::RightToLeft, 14));
        flow.render(writer);
        const QByteArray pdf = writer.toPdf();
        // The row name becomes part of the file name with spaces turned into hyphens: "persian,
        // digits and latin" gives line-persian,-digits-and-latin.pdf.
        keepSample(pdf, QStringLiteral("line-%1.pdf").arg(QTest::currentDataTag()).replace(' ', '-'));

        const QString extracted = PdfTextExtraction::pdfToText(pdf);
        // A null string means the tool did not run, which differs from a page without text; the
        // stream checks further down are skipped with it.
        if (extracted.isNull())
            QSKIP("pdftotext is not installed");
        QString expected = text;
        expected.remove(QChar(0x200C)); // the reader drops the zero-width non-joiner
        QString got = PdfTextExtraction::normalized(extracted);
        // The joiner is removed from both sides, so the comparison holds whether or not a reader
        // keeps it.
        got.remove(QChar(0x200C));
        QCOMPARE(got, expected);

        // The drawn glyphs are the text layer: no invisible copy of the text that a reader
        // could take twice, and no glyph drawn as an outline form.
        const QList<QByteArray> decoded = streams(pdf);
        int shows = 0;
        for (const QByteArray &stream : decoded) {
            // Text rendering mode 3 draws nothing, which is how an invisible text layer would be
            // written.
            QVERIFY(!stream.contains(" 3 Tr"));
            // "h" closes a path and "f" fills it, so a stream ending this way would be a glyph
            // drawn as a shape.
            QVERIFY(!stream.endsWith("h\nf\n"));
            // TJ and Tj are the operators that show text; at least one must be there, or the two
            // checks above would pass on a page without text.
            shows += stream.count(" TJ") + stream.count(" Tj");
        }
        QVERIFY(shows > 0);
        // The text stands at the size asked for: the chain's points per unit times the font
        // size in its units, to the last digit that counts (three decimals drew 9 pt text a
        // tenth too small).
        static const QRegularExpression sized(
            QStringLiteral("q ([\\d.]+) 0 0 -([\\d.]+) 0 0 cm BT (?:-?\\d+ -?\\d+ Td )?/F\\d+ ([\\d.]+) Tf"));
        // The Pashto row is enlarged before it is drawn: 14 * 1.08 = 15.12 points.
        const double size = language == QLatin1String("ps") ? 14 * 1.08 : 14;
        bool checked = false;
        for (const QByteArray &stream : decoded) {
            const QRegularExpressionMatch match = sized.match(QString::fromLatin1(stream));
            if (match.hasMatch()) {
                // The first capture is the scale of the cm matrix and the third the size given to
                // Tf. Only their product is the size on the page, so neither is compared alone.
                const double drawn = match.captured(1).toDouble() * match.captured(3).toDouble();
                QVERIFY2(std::abs(drawn - size) < 1e-4, qPrintable(QString::number(drawn)));
                checked = true;
            }
        }
        // Without this flag, a change in how the operators are written would leave the pattern
        // without a match and the size unchecked.
        QVERIFY(checked);
    }

    // Each document embeds the font cut to the glyphs its text uses, with the glyph numbers
    // unchanged: a used glyph keeps its outline under its own number, an unused one is empty.
    void everyDocumentEmbedsTheFontCutToItsGlyphs()
    {
        const QByteArray file = PdfVectorTextRenderer::readFontAsset(
            QStringLiteral("assets/fonts/Vazirmatn-Regular.ttf"));
        QVERIFY(!file.isEmpty());
        const ShapedFont &whole = *m_dari->regularPrimary();
        // Two words with different letters, each in its own document, so each cut is judged by its
        // own glyphs.
        for (const QString &text : {QStringLiteral("کابل"), QStringLiteral("هرات")}) {
            PdfDocumentWriter writer(a4());
            PageFlow flow;
            flow.add(m_dari->build(text, m_dari->regularPrimary(), PdfTextDirection::RightToLeft,
                                   14));
            flow.render(writer);
            const QByteArray pdf = writer.toPdf();
            QVERIFY(!streams(pdf).contains(file));
            QByteArray program;
            for (const QByteArray &stream : streams(pdf)) {
                // A TrueType file opens with these four bytes. The explicit length is needed
                // because a QByteArray made from a plain C string would end at the first zero
                // byte.
                if (stream.startsWith(QByteArray("\x00\x01\x00\x00", 4)))
                    program = stream;
            }
            QVERIFY(!program.isEmpty());
            QVERIFY2(program.size() < file.size() / 4, qPrintable(QString::number(program.size())));
            // /Length1 states the size of the font program before compression, so it must equal
            // the decoded stream's size.
            QVERIFY(pdf.contains("/Length1 " + QByteArray::number(program.size())));
            const auto cut = ShapedFont::fromBytes(program, QStringLiteral("cut"));
            // The word is shaped again with the whole font to learn which glyph numbers the
            // document must have used.
            const ShapedRun drawn =
                HarfBuzzShaper().shape(text, ShapedTextDirection::RightToLeft, whole, QStringLiteral("fa"));
            QVERIFY(!drawn.glyphs.isEmpty());
            for (const ShapedGlyph &shaped : drawn.glyphs) {
                const quint32 glyph = shaped.glyphId;
                QVERIFY(!cut->glyphOutline(glyph).isEmpty());
                // The same number of outline commands under the same number in both fonts shows
                // that the cut did not renumber the glyphs.
                QCOMPARE(cut->glyphOutline(glyph).commands().size(),
                         whole.glyphOutline(glyph).commands().size());
            }
            // Neither word contains a Latin Z, so its outline must be gone; the number is looked
            // up in the whole font.
            QVERIFY(cut->glyphOutline(whole.nominalGlyph(U'Z')).isEmpty());
        }
    }

    // The preview and the printer paint the same element through QPainter: right-to-left text
    // lands at the right edge of its box.
    void painterCanvasDrawsTheSameOutlines()
    {
        QImage image(400, 100, QImage::Format_ARGB32);
        // 72 dots per inch is 72 / 0.0254 = 2834 dots per metre after truncation, which makes one
        // point about one pixel.
        image.setDotsPerMeterX(int(72 / 0.0254));
        image.setDotsPerMeterY(int(72 / 0.0254));
        image.fill(Qt::white);
        {
            // The inner block destroys the painter before the pixels are read, so painting has
            // ended by then.
            QPainter painter(&image);
            PainterPageCanvas canvas(painter, QSizeF(400, 100));
            auto element = m_dari->build(QStringLiteral("کابل"), m_dari->regularPrimary(),
                                         PdfTextDirection::RightToLeft, 20);
            // The box starts at x = 10 and may be 380 wide, so it ends at 390; a short word set at
            // its right edge stays clear of the middle at x = 200.
            element->layout(BoxConstraints::loose(380, 80));
            element->paint(canvas, QPointF(10, 10));
        }
        int leftInk = 0;
        int rightInk = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Only dark pixels count as ink, so faint smoothing at the glyph edges is ignored.
                if (qGray(image.pixel(x, y)) < 128)
                    (x < 200 ? leftInk : rightInk)++;
            }
        }
        QCOMPARE(leftInk, 0);
        QVERIFY(rightInk > 50);
    }

    // More distinct characters than a font's one-byte codes hold (brackets and backslash among
    // them): each reads back as written in both readers.
    void everyCodedCharacterReadsBack()
    {
        QStringList words;
        QString word;
        // Runs over the 94 printable ASCII characters from 0x21 to 0x7E, cut into words of eight:
        // eleven full words and six characters over.
        for (char16_t c = 0x21; c < 0x7F; ++c) {
            word += QChar(c);
            if (word.size() == 8) {
                // std::exchange hands over the finished word and leaves an empty one to fill.
                words.append(std::exchange(word, QString()));
            }
        }
        // Adds the six characters left over, which the loop never stored.
        words.append(word);
        // Ten Persian digits bring the text to 104 distinct characters besides the space, with no
        // strong right-to-left letter among them.
        words.append(QStringLiteral("۰۱۲۳۴۵۶۷۸۹"));
        const QString text = words.join(QLatin1Char(' '));
        PdfDocumentWriter writer(a4());
        PageFlow flow;
        flow.add(m_dari->build(text, m_dari->regularPrimary(), PdfTextDirection::LeftToRight, 10));
        flow.render(writer);
        const QByteArray pdf = writer.toPdf();
        keepSample(pdf, QStringLiteral("coded-characters.pdf"));
        const QString poppler = PdfTextExtraction::normalized(PdfTextExtraction::pdfToText(pdf));
        if (poppler.isEmpty())
            QSKIP("pdftotext is not installed");
        QCOMPARE(poppler, text);
        const QString mupdf = PdfTextExtraction::normalized(PdfTextExtraction::mutoolText(pdf));
        // The second reader is optional: without its output the test still stands on the first.
        if (!mupdf.isEmpty())
            QCOMPARE(mupdf, text);
    }

    // 80 lines of 12 points come to 960, more than the page height of 841.89, so the element has
    // to be split.
    void longTextContinuesOnTheNextPage()
    {
        PdfDocumentWriter writer(a4());
        PageFlow flow;
        QStringList paragraphs;
        for (int i = 1; i <= 80; ++i)
            paragraphs.append(QStringLiteral("سطر شماره %1 از گزارش").arg(i));
        flow.add(m_dari->build(paragraphs.join(QLatin1Char('\n')), m_dari->regularPrimary(),
                               PdfTextDirection::RightToLeft, 12));
        const int pages = flow.render(writer);
        // render() reports the pages it filled, which must agree with the writer's own count for a
        // document holding only this flow.
        QCOMPARE(pages, writer.pageCount());
        QVERIFY(writer.pageCount() >= 2);
        const QByteArray pdf = writer.toPdf();
        const QString first = PdfTextExtraction::normalized(PdfTextExtraction::pdfToText(pdf, 1, 1));
        const QString second = PdfTextExtraction::normalized(PdfTextExtraction::pdfToText(pdf, 2, 2));
        if (PdfTextExtraction::pdfToText(pdf).isNull())
            QSKIP("pdftotext is not installed");
        // The second page goes on with the line after the last one of the first page.
        const QRegularExpression number(QStringLiteral("شماره (\\d+) از"));
        // Searching from the end finds the last numbered line on the first page, whose number is
        // then read with the same pattern.
        auto lastOnFirst = first.lastIndexOf(number);
        QVERIFY(lastOnFirst >= 0);
        const int last = number.match(first, lastOnFirst).captured(1).toInt();
        // Rules out a first page that is nearly empty and one that already holds the whole text;
        // either would make the next check meaningless.
        QVERIFY(last > 10 && last < 80);
        QVERIFY2(second.startsWith(QStringLiteral("سطر شماره %1 از گزارش").arg(last + 1)),
                 qPrintable(second.left(60)));
        const QString all = PdfTextExtraction::normalized(PdfTextExtraction::pdfToText(pdf));
        for (int i = 1; i <= 80; ++i)
            QCOMPARE(all.count(QStringLiteral("سطر شماره %1 از گزارش").arg(i)), 1);
    }

    // A block drawn the same on every page is one form placed on each; a run or block drawn
    // once stands in the page itself; runs placed one after another land where they were asked
    // to; and every page still reads whole in both readers.
    void repeatedDrawingIsKeptOnce()
    {
        const PdfVectorTextRenderer &renderer = *m_dari;
        const QString heading = QStringLiteral("گزارش حساب صراف");
        const QString paragraph = QStringLiteral("حواله به هرات برای خانواده برادرش در بازار شهر نو "
                                                 "که باقی آن در هفته آینده پرداخت می‌شود");
        const QStringList digits = {QStringLiteral("۱"), QStringLiteral("۲"), QStringLiteral("۳")};
        PdfDocumentWriter writer(a4());
        for (int page = 1; page <= 3; ++page) {
            if (page > 1)
                writer.newPage();
            // Drawing between beginRepeatable() and endRepeatable() is a candidate for a shared
            // form; the heading is identical on each page and should become one.
            writer.beginRepeatable();
            auto head = renderer.build(heading, renderer.regularPrimary(),
                                       PdfTextDirection::RightToLeft, 14);
            head->layout(BoxConstraints::loose(500, 100));
            head->paint(writer, QPointF(40, 40));
            writer.endRepeatable();
            // A block that leaves its colour set for what follows is drawn where it stands.
            writer.beginRepeatable();
            writer.setFillColor(QColor(200, 0, 0));
            writer.endRepeatable();
            // The footer changes with its page number and is drawn outside a repeatable block.
            auto footer = renderer.build(QStringLiteral("صفحه %1 از ۳").arg(digits.at(page - 1)),
                                         renderer.regularPrimary(), PdfTextDirection::RightToLeft, 9);
            footer->layout(BoxConstraints::loose(500, 100));
            footer->paint(writer, QPointF(40, 780));
        }
        auto lines = renderer.build(paragraph, renderer.regularPrimary(), PdfTextDirection::RightToLeft, 12);
        // The loop has left page 3 current, so the paragraph lands there. The narrow width of 150
        // forces it to wrap, and the size is kept to find its lines later.
        const QSizeF size = lines->layout(BoxConstraints::loose(150, 400));
        lines->paint(writer, QPointF(300, 200));
        const QByteArray pdf = writer.toPdf();
        keepSample(pdf, QStringLiteral("repeated.pdf"));

        // Every run or block kept as a form is named at least twice, and every name has its form.
        QMap<QString, int> named;
        int placingPages = 0;
        int coloured = 0;
        // "Do" paints a named form, so each match is one placing of a run or block.
        static const QRegularExpression use(QStringLiteral("/([RB]\\d+) Do"));
        for (const QByteArray &stream : streams(pdf)) {
            for (const QRegularExpressionMatch &match : use.globalMatch(QString::fromLatin1(stream)))
                ++named[match.captured(1)];
            // contains() adds at most one per stream, so this counts the streams that place the
            // form, not the placings.
            placingPages += stream.contains("/B1 Do");
            // The red of the block that leaves its colour set: 200 / 255 = 0.784.
            coloured += stream.count("0.784 0 0 rg");
        }
        // The resources may stand in a compressed object stream: the file and its decoded
        // streams together hold every entry.
        QSet<QString> kept;
        // A resource entry gives a name and an object reference, such as "/B1 12 0 R".
        static const QRegularExpression entry(QStringLiteral("/([RB]\\d+) \\d+ 0 R"));
        for (const QByteArray &text : QList<QByteArray>{pdf} + streams(pdf)) {
            for (const QRegularExpressionMatch &match : entry.globalMatch(QString::fromLatin1(text)))
                kept.insert(match.captured(1));
        }
        // Equal sets mean that no stream names a form without an entry and no entry stands unused.
        QCOMPARE(QSet<QString>(named.keyBegin(), named.keyEnd()), kept);
        // A form placed only once would save nothing, so such drawing must stay in the page.
        for (auto it = named.cbegin(); it != named.cend(); ++it)
            QVERIFY2(it.value() >= 2, qPrintable(it.key()));
        QVERIFY(kept.contains(QStringLiteral("B1")));
        QVERIFY(!kept.contains(QStringLiteral("B2"))); // the block that leaves its colour set
        QCOMPARE(placingPages, 3);
        // The colour has to be written on each of the three pages, since inside a form it would
        // not reach the drawing that follows.
        QCOMPARE(coloured, 3);

        if (PdfTextExtraction::pdfToText(pdf).isNull())
            QSKIP("pdftotext is not installed");
        for (int page = 1; page <= 3; ++page) {
            const QString text = PdfTextExtraction::normalized(PdfTextExtraction::pdfToText(pdf, page, page));
            QVERIFY2(text.contains(heading), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("صفحه %1 از ۳").arg(digits.at(page - 1))), qPrintable(text));
        }
        QString expected = paragraph;
        expected.remove(QChar(0x200C));
        QString poppler = PdfTextExtraction::normalized(PdfTextExtraction::pdfToText(pdf, 3, 3));
        poppler.remove(QChar(0x200C));
        QVERIFY2(poppler.contains(expected), qPrintable(poppler));
        const QString mupdf = PdfTextExtraction::normalized(PdfTextExtraction::mutoolText(pdf));
        // Counted over the whole document: three pages, three headings, with none doubled or lost
        // by sharing the form.
        if (!mupdf.isNull())
            QCOMPARE(mupdf.count(heading), 3);

        // The paragraph's lines, right aligned, end at one edge and follow at one pitch.
        QMap<int, double> lineRight; // by top, in tenths of a point
        for (const PdfTextExtraction::Word &word : PdfTextExtraction::words(pdf, 3)) {
            // The paragraph starts at 200; ten points of slack allow for word boxes that reach
            // above it. The heading at 40 and the footer at 780 fall outside.
            if (word.yMin < 190 || word.yMin > 200 + size.height())
                continue;
            // Words whose tops round to the same tenth belong to one line: 203.04 and 203.01 both
            // give 2030. A new line starts from 0.
            double &right = lineRight[int(std::lround(word.yMin * 10))];
            right = std::max(right, word.xMax);
        }
        QVERIFY2(lineRight.size() >= 3, qPrintable(QString::number(lineRight.size())));
        // QMap keeps its keys sorted, so the lines come from top to bottom.
        const QList<int> tops = lineRight.keys();
        for (qsizetype i = 0; i < tops.size(); ++i) {
            QVERIFY2(std::abs(lineRight.value(tops.at(i)) - lineRight.first()) < 0.5,
                     qPrintable(QString::number(lineRight.value(tops.at(i)))));
            // The first two lines set the pitch, so comparing starts with the third; the limit of
            // 5 is in tenths, half a point.
            if (i >= 2)
                QVERIFY(std::abs((tops.at(i) - tops.at(i - 1)) - (tops.at(1) - tops.at(0))) <= 5);
        }
        // The shared edge must also be the right one: the box starts at 300 and is as wide as
        // layout() reported.
        QVERIFY(std::abs(lineRight.first() - (300 + size.width())) < 1.5);
    }

    // A block that stands elsewhere on the next page only by where it starts (a footer's label
    // beside page numbers of other widths) is still one form, placed where each page draws it.
    void aBlockDrawnElsewhereIsPlacedAgain()
    {
        const PdfVectorTextRenderer &renderer = *m_dari;
        const QString label = QStringLiteral("وندری مل حسابداری صرافی");
        // The fractions make the moves 7.25 and 21.125 points, so a placing rounded to whole
        // points would show.
        const QList<double> lefts = {40, 47.25, 61.125};
        PdfDocumentWriter writer(a4());
        for (qsizetype page = 0; page < lefts.size(); ++page) {
            if (page > 0)
                writer.newPage();
            writer.beginRepeatable();
            auto element = renderer.build(label, renderer.regularPrimary(), PdfTextDirection::RightToLeft, 10);
            element->layout(BoxConstraints::loose(500, 100));
            element->paint(writer, QPointF(lefts.at(page), 780));
            writer.endRepeatable();
        }
        const QByteArray pdf = writer.toPdf();
        keepSample(pdf, QStringLiteral("moved-block.pdf"));
        QSet<QString> blocks;
        int placings = 0;
        static const QRegularExpression use(QStringLiteral("/(B\\d+) Do"));
        for (const QByteArray &stream : streams(pdf)) {
            for (const QRegularExpressionMatch &match : use.globalMatch(QString::fromLatin1(stream))) {
                blocks.insert(match.captured(1));
                ++placings;
            }
        }
        // One name over three pages shows that the position is not part of what makes two blocks
        // the same.
        QCOMPARE(blocks.size(), 1);
        QCOMPARE(placings, 3);

        if (PdfTextExtraction::words(pdf, 1).isEmpty())
            QSKIP("pdftotext is not installed");
        // Gives the left edge of the leftmost word on a page. A page without words gives 1e9,
        // which fails the comparison below.
        const auto left = [&pdf](int page) {
            double least = 1e9;
            for (const PdfTextExtraction::Word &word : PdfTextExtraction::words(pdf, page))
                least = std::min(least, word.xMin);
            return least;
        };
        const double first = left(1);
        for (qsizetype page = 1; page < lefts.size(); ++page) {
            // Comparing with page 1 instead of the drawn position cancels the offset of the text
            // within its box, which is the same on each page.
            const double moved = left(int(page) + 1) - first;
            QVERIFY2(std::abs(moved - (lefts.at(page) - lefts.first())) < 0.002,
                     qPrintable(QStringLiteral("page %1 moved %2").arg(page + 1).arg(moved)));
        }
        for (int page = 1; page <= 3; ++page) {
            const QString text = PdfTextExtraction::normalized(PdfTextExtraction::pdfToText(pdf, page, page));
            QVERIFY2(text.contains(label), qPrintable(text));
        }
    }

    // A table's row edges, each written from the last, stand where they were drawn to the
    // thousandth of a point, beside a line of another extent and the column edges.
    void rowEdgesStandWhereDrawn()
    {
        // The edges have four decimals and uneven gaps, so rounding shows. If each gap were
        // rounded by itself, the errors could add up over the six edges to 0.003, beyond the limit
        // checked below.
        const QList<double> edges = {84.3271, 125.4339, 172.8168, 233.9941, 281.3772, 300.0005};
        QList<QLineF> lines;
        for (const double y : edges)
            lines.append(QLineF(25.512, y, 569.764, y));
        lines.append(QLineF(25.512, edges.first(), 25.512, edges.last()));
        lines.append(QLineF(569.764, edges.first(), 569.764, edges.last()));
        // A shorter line below the table, which cannot share the start and end of the row edges.
        lines.append(QLineF(100, 320.25, 200, 320.25));
        PdfDocumentWriter writer(a4());
        writer.strokeLines(lines, QColor(158, 158, 158), 1);
        const QString trace = PdfTextExtraction::mutoolTrace(writer.toPdf());
        if (trace.isNull())
            QSKIP("mutool is not installed");
        // Every level segment stroked, in page space.
        QList<QLineF> level;
        // Captures the matrix of a stroked path and its first segment. Further segments in the
        // same path would not be seen, and the count below would then fall short.
        static const QRegularExpression stroke(QStringLiteral(
            "<stroke_path [^>]*transform=\"([-\\d. ]+)\">\\s*<moveto x=\"([-\\d.]+)\" y=\"([-\\d.]+)\"/>"
            "\\s*<lineto x=\"([-\\d.]+)\" y=\"([-\\d.]+)\"/>"));
        for (const QRegularExpressionMatch &match : stroke.globalMatch(trace)) {
            const QStringList m = match.captured(1).split(QLatin1Char(' '));
            // The six numbers stand in the order QTransform takes them: the four of the scale and
            // rotation part, then the shift.
            const QTransform transform(m.at(0).toDouble(), m.at(1).toDouble(), m.at(2).toDouble(),
                                       m.at(3).toDouble(), m.at(4).toDouble(), m.at(5).toDouble());
            const QLineF line = transform.map(QLineF(match.captured(2).toDouble(), match.captured(3).toDouble(),
                                                     match.captured(4).toDouble(), match.captured(5).toDouble()));
            // Drops the two column edges, which are vertical.
            if (std::abs(line.y1() - line.y2()) < 1e-6)
                level.append(line);
        }
        // The writer may stroke the lines in another order than given, so they are sorted from top
        // to bottom to match the expected list.
        std::sort(level.begin(), level.end(),
                  [](const QLineF &a, const QLineF &b) { return a.y1() < b.y1(); });
        QList<double> expected = edges;
        expected.append(320.25);
        // Checked first, because the loop reads both lists by the same index.
        QCOMPARE(level.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const QLineF &line = level.at(i);
            // The last expected line is the separate one from 100 to 200; the six before it span
            // the table from 25.512 to 569.764.
            const double from = i + 1 < expected.size() ? 25.512 : 100;
            const double to = i + 1 < expected.size() ? 569.764 : 200;
            // Rounding to three decimals is off by at most 0.0005, and 0.0006 leaves a little room
            // for floating point: 84.3271 written as 84.327 is 0.0001 away.
            QVERIFY2(std::abs(line.y1() - expected.at(i)) < 0.0006 && std::abs(line.x1() - from) < 0.0006
                         && std::abs(line.x2() - to) < 0.0006,
                     qPrintable(QStringLiteral("%1: %2 %3 %4").arg(expected.at(i)).arg(line.y1()).arg(line.x1()).arg(line.x2())));
        }
    }
};

// Starts a QCoreApplication, so the tests need no display. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPdfVectorTextRenderer)
#include "tst_pdf_vector_text_renderer.moc"

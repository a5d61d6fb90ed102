/*
 * Checks the font and shaping layer against the bundled Vazirmatn font: loading from bytes,
 * metrics, glyph outlines, shaping through HarfBuzz and the Unicode properties that decide
 * direction. Tests that need a font load their own, so disposing one cannot disturb another. A
 * font supplies glyph ids and a HarfBuzz handle; the shaper turns text into runs of such glyphs,
 * and outlines are read through the same handle for painting. Disposal is part of the contract:
 * later use must fail with a message naming the object, not reach freed memory.
 */
#include "documents/pdf/pdf_vector_text_renderer.h"
#include "documents/shaping/harfbuzz_glyph_outline_extractor.h"
#include "documents/shaping/harfbuzz_shaper.h"
#include "documents/shaping/harfbuzz_unicode_properties.h"
#include "documents/shaping/shaped_font.h"
#include "documents/shaping/shaper_errors.h"
#include "support/recording_page_canvas.h"

#include <QtTest>

namespace {

// The caller owns the font. The name given here is the one quoted by the error messages after
// disposal.
std::unique_ptr<ShapedFont> vazirmatn()
{
    return ShapedFont::fromBytes(
        PdfVectorTextRenderer::readFontAsset(QStringLiteral("assets/fonts/Vazirmatn-Regular.ttf")),
        QStringLiteral("Vazirmatn Regular"));
}

// Gives the message of the state error that the call throws. A call that throws nothing yields a
// text no message equals, so the comparison fails readably; other exception types pass through.
template <typename Call>
QString stateErrorOf(Call call)
{
    try {
        call();
    } catch (const ShaperStateError &error) {
        return QString::fromStdString(error.what());
    }
    return QStringLiteral("<no error>");
}

} // namespace

class TestShapedFont : public QObject
{
    Q_OBJECT

private slots:
    void emptyBytesAreRefused()
    {
        // The refusal is an argument error, not a state error, and its message starts with the
        // name of the parameter.
        try {
            ShapedFont::fromBytes(QByteArray(), QStringLiteral("Empty"));
            QFAIL("empty bytes were accepted");
        } catch (const std::invalid_argument &error) {
            QCOMPARE(QString::fromStdString(error.what()),
                     QStringLiteral("bytes: Font bytes cannot be empty."));
        }
    }

    void metricsOfTheBundledFont()
    {
        const auto font = vazirmatn();
        QCOMPARE(font->unitsPerEm(), 2048);
        // Heights are measured from the baseline, so the part below it is negative. The line
        // height formula relies on that sign.
        QVERIFY(font->metrics().ascender > 0);
        QVERIFY(font->metrics().descender < 0);
        QVERIFY(font->supportsRune(U'ب'));
        QVERIFY(!font->supportsRune(U'中'));
    }

    void lineHeight_data()
    {
        QTest::addColumn<int>("ascender");
        QTest::addColumn<int>("descender");
        QTest::addColumn<int>("lineGap");
        QTest::addColumn<double>("expected");
        // The fallback metrics of a face without horizontal extents: 1000, -250, 0.
        QTest::newRow("fallback metrics") << 1000 << -250 << 0 << 12.5;
        // Ascender minus descender plus gap, scaled from units to the font size: (800 + 200 + 200)
        // / 1000 * 10 = 12. The row above gives (1000 + 250) / 1000 * 10 = 12.5.
        QTest::newRow("with line gap") << 800 << -200 << 200 << 12.0;
        // A height that is not positive is replaced by 1.2 times the font size, so lines cannot
        // collapse or run upwards. The next row gives 100 - 300 = -200 and ends at 12 in the same
        // way.
        QTest::newRow("zero height") << 0 << 0 << 0 << 12.0;
        QTest::newRow("negative height") << 100 << 300 << 0 << 12.0;
    }
    void lineHeight()
    {
        QFETCH(int, ascender);
        QFETCH(int, descender);
        QFETCH(int, lineGap);
        QFETCH(double, expected);
        const ShapedFontMetrics metrics{1000, ascender, descender, lineGap};
        QCOMPARE(metrics.lineHeightFor(10), expected);
    }

    void quadraticBecomesCubic()
    {
        // Each cubic control point lies two thirds of the way from an end point to the quadratic
        // one. From (0, 0) towards (30, 60) that is (20, 40); from (90, 0) it is (50, 40). The end
        // point stays.
        const GlyphPathCommand cubic = GlyphPathCommand::cubicFromQuadratic(0, 0, 30, 60, 90, 0);
        QCOMPARE(cubic, GlyphPathCommand::cubicTo(20, 40, 50, 40, 90, 0));
    }

    void outlinesAreExtractedOnceAndCached()
    {
        const auto font = vazirmatn();
        HarfBuzzGlyphOutlineExtractor extractor;
        const quint32 beh = font->nominalGlyph(U'ب');
        const GlyphOutline first = extractor.outline(font->harfbuzzFont(), beh);
        const GlyphOutline second = extractor.outline(font->harfbuzzFont(), beh);
        // The second request is served from the cache: one extraction, and both outlines share
        // their data instead of holding copies.
        QCOMPARE(extractor.extractionCount(), 1);
        QVERIFY(first.sharesDataWith(second));
        QVERIFY(!first.isEmpty());
        QCOMPARE(first.commands().first().kind, GlyphPathCommand::MoveTo);
        QCOMPARE(first.commands().last().kind, GlyphPathCommand::ClosePath);

        // A callback whose draw data has no open extraction changes nothing.
        HarfBuzzGlyphOutlineExtractor::moveToForTest(reinterpret_cast<void *>(quintptr(987654)), 1, 2);
        // A new extractor has to read the glyph again, so equal commands show that the stray
        // callback left nothing behind. Its address was made up, and following it would crash.
        HarfBuzzGlyphOutlineExtractor fresh;
        QCOMPARE(fresh.outline(font->harfbuzzFont(), beh).commands(), first.commands());

        // Disposing twice is allowed. Afterwards even a glyph that was already cached is refused.
        extractor.dispose();
        extractor.dispose();
        QCOMPARE(stateErrorOf([&] { extractor.outline(font->harfbuzzFont(), beh); }),
                 QStringLiteral("Glyph outline extractor has been disposed."));
    }

    void spaceDrawsNothing()
    {
        const auto font = vazirmatn();
        RecordingPageCanvas canvas;
        // A space has a glyph but no outline, so painting it leaves no record on the canvas. The
        // same call with a letter shows that the arguments do draw.
        font->paintGlyph(canvas, font->nominalGlyph(U' '), 10, 10, 0.01);
        font->paintGlyph(canvas, font->nominalGlyph(U'ب'), 10, 10, 0.01);
        QCOMPARE(canvas.glyphs.size(), 1);
        QCOMPARE(canvas.glyphs.first().glyphId, font->nominalGlyph(U'ب'));
    }

    void persianIsJoinedAndRightToLeft()
    {
        const auto font = vazirmatn();
        const HarfBuzzShaper shaper;
        // Lam and alef make one ligature; seen takes its initial form, not the isolated one.
        const ShapedRun run =
            shaper.shape(QStringLiteral("سلام"), ShapedTextDirection::RightToLeft, *font, "fa");
        // Four letters give three glyphs: seen, the lam-alef ligature and meem.
        QCOMPARE(run.glyphs.size(), 3);
        QVERIFY(run.advance() > 0);
        // Visual order: the first letter stands rightmost, so last in the list.
        QVERIFY(run.glyphs.last().glyphId != font->nominalGlyph(U'س'));
        // Shaped alone, seen does keep its nominal glyph, so the difference above comes from
        // joining and not from the way the font maps the letter.
        const ShapedRun isolated =
            shaper.shape(QStringLiteral("س"), ShapedTextDirection::RightToLeft, *font, "fa");
        QCOMPARE(isolated.glyphs.first().glyphId, font->nominalGlyph(U'س'));

        const ShapedRun empty = shaper.shape(QString(), ShapedTextDirection::Auto, *font, "fa");
        QVERIFY(empty.glyphs.isEmpty());
    }

    void disposedFontFails()
    {
        auto font = vazirmatn();
        // The second call must do nothing: freeing the HarfBuzz objects twice would corrupt
        // memory.
        font->dispose();
        font->dispose();
        const QString message = QStringLiteral("ShapedFont \"Vazirmatn Regular\" has already been disposed.");
        QCOMPARE(stateErrorOf([&] { font->supportsRune(U'a'); }), message);
        QCOMPARE(stateErrorOf([&] { font->harfbuzzFont(); }), message);
        RecordingPageCanvas canvas;
        // The glyph id is arbitrary, as the disposed check has to come before any lookup of the
        // glyph.
        QCOMPARE(stateErrorOf([&] { font->paintGlyph(canvas, 5, 0, 0, 1); }), message);
        const HarfBuzzShaper shaper;
        QCOMPARE(stateErrorOf([&] {
                     shaper.shape(QStringLiteral("ب"), ShapedTextDirection::RightToLeft, *font, "fa");
                 }),
                 message);
        // The empty text asks nothing of HarfBuzz, so even a disposed font serves it.
        QVERIFY(shaper.shape(QString(), ShapedTextDirection::RightToLeft, *font, "fa").glyphs.isEmpty());
        // The bytes for the PDF writer stay valid for documents already built.
        QVERIFY(!font->pdfFont()->bytes.isEmpty());
    }

    void scriptProperties_data()
    {
        QTest::addColumn<uint>("codePoint");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<bool>("common");
        QTest::addColumn<bool>("inherited");
        QTest::newRow("arabic beh") << uint(0x0628) << true << false << false;
        // Digits belong to no single script and a fatha takes the script of its base letter.
        // Neither counts as right-to-left by itself, so neither may decide the direction of a
        // text.
        QTest::newRow("digit one") << uint('1') << false << true << false;
        QTest::newRow("fatha") << uint(0x064E) << false << false << true;
        QTest::newRow("latin a") << uint('a') << false << false << false;
        QTest::newRow("hebrew alef") << uint(0x05D0) << true << false << false;
    }
    void scriptProperties()
    {
        QFETCH(uint, codePoint);
        QFETCH(bool, rightToLeft);
        QFETCH(bool, common);
        QFETCH(bool, inherited);
        const HarfBuzzScriptProperties properties = HarfBuzzUnicodeProperties::ofRune(codePoint);
        QCOMPARE(properties.rightToLeft, rightToLeft);
        QCOMPARE(properties.common, common);
        QCOMPARE(properties.inherited, inherited);
        QVERIFY(!properties.unknown);
    }

    void firstStrong_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("rightToLeft");
        // Digits and spaces are passed over until the first letter with a direction, here the beh.
        // In the next row the Latin "a" comes first and decides. Without such a letter the answer
        // is left-to-right.
        QTest::newRow("digits, space, arabic") << QStringLiteral("12 ب") << true;
        QTest::newRow("digits, latin, arabic") << QStringLiteral("12 ab ب") << false;
        QTest::newRow("digits only") << QStringLiteral("123") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("persian first") << QStringLiteral("کابل Kabul") << true;
    }
    void firstStrong()
    {
        QFETCH(QString, text);
        QFETCH(bool, rightToLeft);
        QCOMPARE(HarfBuzzUnicodeProperties::firstStrongIsRightToLeft(text), rightToLeft);
    }
};

QTEST_GUILESS_MAIN(TestShapedFont)
#include "tst_shaped_font.moc"

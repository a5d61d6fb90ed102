/*
 * Checks the text element that lays out mixed Persian and Latin text for a page: line breaking,
 * limits on height and line count, continuation on the next page, order of runs, alignment and
 * characters no font can draw. An element takes its text, style and language when built, and
 * layout() then makes the lines and chooses the window from firstLine() to endLine() that fits.
 * paint() draws that window, here onto a canvas that records glyphs and text pieces for
 * comparison. The tests share two fonts, loaded once before the first of them.
 */
#include "documents/pdf/pdf_vector_text_renderer.h"
#include "documents/shaping/shaped_font.h"
#include "documents/shaping/shaped_text.h"
#include "documents/shaping/shaper_errors.h"
#include "support/recording_page_canvas.h"

#include <QtTest>

#include <cmath>

namespace {

// The name matters beyond labelling: the error for a missing character lists the checked fonts by
// it.
std::unique_ptr<ShapedFont> loadFont(const char *file, const char *name)
{
    return ShapedFont::fromBytes(
        PdfVectorTextRenderer::readFontAsset(QStringLiteral("assets/fonts/") + QLatin1String(file)),
        QLatin1String(name));
}

// A run keeps its text in reading order even when it is drawn right to left, so expected strings
// can be written as typed.
QString glyphText(const ShapedRun &run)
{
    return run.text;
}

} // namespace

class TestShapedText : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShapedFont> m_vazir;
    // Fallback in style(), and the sole font in the missing character test. Styles hold plain
    // pointers to both fonts, so the fonts must outlive the elements built from them.
    std::unique_ptr<ShapedFont> m_noto;

    // Direction and alignment are what the tests vary. Vazirmatn is asked first and Noto Naskh
    // second, both at size 10.
    ShapedTextStyle style(std::optional<ShapedTextDirection> direction = ShapedTextDirection::RightToLeft,
                          ShapedTextAlign align = ShapedTextAlign::Start) const
    {
        ShapedTextStyle result;
        result.primaryFont = m_vazir.get();
        result.fallbackFonts = {m_noto.get()};
        result.fontSize = 10;
        result.direction = direction;
        result.align = align;
        return result;
    }

private slots:
    // QTest calls this once before the other slots. Without it style() would hand out null font
    // pointers.
    void initTestCase()
    {
        m_vazir = loadFont("Vazirmatn-Regular.ttf", "Vazirmatn Regular");
        m_noto = loadFont("NotoNaskhArabic-Regular.ttf", "NotoNaskhArabic Regular");
    }

    void lineWindows_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("maxWidth");
        QTest::addColumn<double>("heightInLines"); // negative: unbounded
        QTest::addColumn<int>("maximumLines");     // 0: none
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("visible");
        const double inf = BoxConstraints::infinity;
        // Empty text still makes one line and takes up its height.
        QTest::newRow("empty text") << QString() << 200.0 << -1.0 << 0 << 1 << 1;
        // Two line breaks in a row give three lines, the middle one without runs.
        QTest::newRow("blank line between paragraphs")
            << QStringLiteral("سلام\n\nکابل") << 200.0 << -1.0 << 0 << 3 << 3;
        QTest::newRow("infinite width keeps one line")
            << QStringLiteral("این یک متن بسیار بلند است که در عرض بی‌نهایت شکسته نمی‌شود")
            << inf << -1.0 << 0 << 1 << 1;
        // The line limit cuts the list of lines itself, so nothing is left over and hasMore() is
        // false. A height limit, as in the next row, keeps the remaining lines for later.
        QTest::newRow("maximum one line")
            << QStringLiteral("این یک متن بسیار بلند است که در یک خط جا نمی‌شود و شکسته می‌شود")
            << 80.0 << -1.0 << 1 << 1 << 1;
        // Just whole lines are shown: 2.5 line heights hold two of the four lines, and half a line
        // height holds none.
        QTest::newRow("two and a half lines of height")
            << QStringLiteral("یک\nدو\nسه\nچهار") << 200.0 << 2.5 << 0 << 4 << 2;
        QTest::newRow("less than a line of height")
            << QStringLiteral("یک\nدو") << 200.0 << 0.5 << 0 << 2 << 0;
    }
    void lineWindows()
    {
        QFETCH(QString, text);
        QFETCH(double, maxWidth);
        QFETCH(double, heightInLines);
        QFETCH(int, maximumLines);
        QFETCH(int, lines);
        QFETCH(int, visible);
        ShapedText element(text, style(), QStringLiteral("fa"),
                           maximumLines > 0 ? std::optional<int>(maximumLines) : std::nullopt);
        // The line height comes from the primary font, so the height limits can be given in lines
        // and need no fixed numbers.
        const double lineHeight = m_vazir->metrics().lineHeightFor(10);
        const double maxHeight =
            heightInLines < 0 ? BoxConstraints::infinity : heightInLines * lineHeight;
        const QSizeF size = element.layout(BoxConstraints::loose(maxWidth, maxHeight));
        QCOMPARE(element.lines().size(), lines);
        // The visible window is half-open: endLine() is the first line not shown.
        QCOMPARE(element.endLine() - element.firstLine(), visible);
        QCOMPARE(element.hasMore(), visible < lines);
        // The element reports the height of its visible lines, not the height it was offered.
        QVERIFY(std::abs(size.height() - visible * element.lineHeight()) < 1e-9);
        if (text.contains(QLatin1String("\n\n")))
            QVERIFY(element.lines().at(1).runs.isEmpty());
    }

    void continuesOnTheNextPage()
    {
        ShapedText element(QStringLiteral("یک\nدو\nسه\nچهار\nپنج"), style(), QStringLiteral("fa"));
        const double lineHeight = m_vazir->metrics().lineHeightFor(10);
        element.layout(BoxConstraints::loose(200, 2.5 * lineHeight));
        QCOMPARE(element.endLine(), 2);
        const auto saved = element.saveContext();
        element.restoreContext(*saved);
        element.layout(BoxConstraints::loose(200, 2.5 * lineHeight));
        QCOMPARE(element.firstLine(), 2);
        QCOMPARE(element.endLine(), 4);
        RecordingPageCanvas canvas;
        element.paint(canvas, QPointF(0, 0));
        QStringList painted;
        for (const auto &text : canvas.texts) {
            painted.append(text.text);
            QVERIFY(text.rightToLeft);
        }
        // Right-to-left runs go to the text layer in reading order, written from their right
        // end leftwards.
        QCOMPARE(painted, QStringList({QStringLiteral("سه"), QStringLiteral("چهار")}));
        // The fifth line is still waiting, so a third page would be needed.
        QVERIFY(element.hasMore());
    }

    void wrapsAtTokensAndDropsBreakSpaces()
    {
        // An element without text serves as a ruler: shapeLine() works without a layout, and
        // measured widths keep the test independent of the font's exact numbers.
        ShapedText probe(QString(), style(), QStringLiteral("fa"));
        const double word = probe.shapeLine(QStringLiteral("کابل")).width;
        const double pair = probe.shapeLine(QStringLiteral("کابل کابل")).width;
        ShapedText element(QStringLiteral("کابل کابل   کابل"), style(), QStringLiteral("fa"));
        // There is room for two words and half of a third, so the break falls before the third.
        // The three spaces at the break belong to neither line; otherwise they would widen the
        // first or indent the second.
        element.layout(BoxConstraints::loose(pair + word / 2, BoxConstraints::infinity));
        QCOMPARE(element.lines().size(), 2);
        QCOMPARE(element.lines().at(0).runs.first().text, QStringLiteral("کابل کابل"));
        QCOMPARE(element.lines().at(1).runs.first().text, QStringLiteral("کابل"));
    }

    void oversizedTokenBreaksBetweenClusters()
    {
        ShapedText probe(QString(), style(), QStringLiteral("fa"));
        // Beh with a fatha is one cluster: it never splits from its mark.
        const QString cluster = QStringLiteral("بَ");
        const double clusterWidth = probe.shapeLine(cluster).width;
        // Six clusters without a space form one token, far wider than the line, so it has to be
        // split inside. Joined letters can differ in width from the single one measured, so the
        // exact number of lines does not follow.
        ShapedText element(cluster.repeated(6), style(), QStringLiteral("fa"));
        element.layout(BoxConstraints::loose(clusterWidth * 2.5, BoxConstraints::infinity));
        QVERIFY(element.lines().size() >= 2);
        for (const auto &line : element.lines()) {
            const QString text = line.runs.first().text;
            // A cluster is two UTF-16 units, beh and fatha. A line of odd length, or one that
            // starts with the mark, would mean that a cluster was cut.
            QVERIFY2(text.size() % 2 == 0 && text.startsWith(QChar(0x0628)), qPrintable(text));
        }

        // A single cluster wider than the line stands alone on its line.
        ShapedText narrow(QStringLiteral("ب ب"), style(), QStringLiteral("fa"));
        // Nothing fits a width of 1, yet each beh is still placed, so layout always moves forward.
        // The space between them gets no line of its own.
        narrow.layout(BoxConstraints::loose(1, BoxConstraints::infinity));
        QCOMPARE(narrow.lines().size(), 2);
    }

    void runsAndVisualOrder_data()
    {
        // Runs are listed from left to right as they stand on the page, while the text inside each
        // run is in reading order. The direction list matches them index by index.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("visualRuns");
        QTest::addColumn<QList<bool>>("rightToLeft");
        // The space joins the Arabic run; the number is a left-to-right run of its own, so its
        // digits are not reversed, and it stands to the left of the word before it.
        QTest::newRow("word, space, digits")
            << QStringLiteral("سلام 123") << QStringList({"123", "سلام "})
            << QList<bool>({false, true});
        // The first letter with a direction is Persian, so the line runs right to left and the
        // leading number stands at its right end.
        QTest::newRow("leading digits stand right")
            << QStringLiteral("12 کابل") << QStringList({"کابل", " ", "12"})
            << QList<bool>({true, true, false});
        // Persian digits form a left-to-right run just like Latin ones, while the spaces around
        // them stay with the words.
        QTest::newRow("persian digits keep their order")
            << QStringLiteral("مبلغ ۱۲۳۴ افغانی")
            << QStringList({" افغانی", "۱۲۳۴", "مبلغ "}) << QList<bool>({true, false, true});
        // The slashes do not split the number. As separate runs the parts of the date would appear
        // in reverse order.
        QTest::newRow("date inside persian")
            << QStringLiteral("تاریخ 1403/01/05") << QStringList({"1403/01/05", "تاریخ "})
            << QList<bool>({false, true});
        QTest::newRow("latin word")
            << QStringLiteral("مبلغ USD حساب") << QStringList({"حساب", " ", "USD", "مبلغ "})
            << QList<bool>({true, true, false, true});
        // Here the first letter is Latin, so the runs stand in the order of the text and just the
        // Persian word is right-to-left inside.
        QTest::newRow("persian inside a left-to-right line")
            << QStringLiteral("Name: کابل Kabul") << QStringList({"Name: ", "کابل", " ", "Kabul"})
            << QList<bool>({false, true, false, false});
        // Brackets between the two directions take the line's direction: they stay with the
        // Latin words they enclose, shaped (mirrored) as right-to-left text on a Persian line.
        QTest::newRow("latin name in brackets, right to left")
            << QStringLiteral("صرافی ښار نو (New City Exchange)")
            << QStringList({")", "New City Exchange", "صرافی ښار نو ("}) << QList<bool>({true, false, true});
        // Neighbouring runs can share a direction and still be separate, as the opening bracket
        // and the name after it are here.
        QTest::newRow("latin name in brackets after persian, left to right")
            << QStringLiteral("Client: کریم (Karim Wali)")
            << QStringList({"Client: ", "کریم", " (", "Karim Wali)"})
            << QList<bool>({false, true, false, false});
        QTest::newRow("persian name in brackets, left to right")
            << QStringLiteral("Client: Karim (کریم)")
            << QStringList({"Client: Karim (", "کریم", ")"}) << QList<bool>({false, true, false});
        // A pair of brackets after a word of the other direction goes with it: the closing one
        // does not run off to the line's far end.
        QTest::newRow("latin name ending in brackets, right to left")
            << QStringLiteral("مشتری Gul Jana (Kabul)")
            << QStringList({"Gul Jana (Kabul)", "مشتری "}) << QList<bool>({false, true});
        QTest::newRow("persian name ending in brackets, left to right")
            << QStringLiteral("Client گل جان (کابل)")
            << QStringList({"Client ", "گل جان (کابل)"}) << QList<bool>({false, true});
    }
    void runsAndVisualOrder()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, visualRuns);
        QFETCH(QList<bool>, rightToLeft);
        // The element itself is empty, so with Auto the direction has to come from the text given
        // to shapeLine(). The same element setup yields right-to-left and left-to-right lines,
        // depending on the row.
        ShapedText element(QString(), style(ShapedTextDirection::Auto), QStringLiteral("fa"));
        const ShapedText::LayoutLine line = element.shapeLine(text);
        QStringList runs;
        QList<bool> directions;
        for (const ShapedRun &run : line.runs) {
            runs.append(glyphText(run));
            directions.append(run.rightToLeft);
        }
        QCOMPARE(runs, visualRuns);
        QCOMPARE(directions, rightToLeft);
        // Digits shaped left to right come out in reading order.
        for (const ShapedRun &run : line.runs) {
            if (run.text == QLatin1String("123")) {
                QCOMPARE(run.glyphs.first().glyphId, m_vazir->nominalGlyph(U'1'));
                QCOMPARE(run.glyphs.last().glyphId, m_vazir->nominalGlyph(U'3'));
            }
            // A bracket read right to left is drawn mirrored: "(" at a run's end is ")" on
            // the page, at the run's left edge.
            if (run.rightToLeft && run.text.endsWith(QLatin1Char('('))) {
                // Glyph ids have a meaning just within one font, so the expected id is taken from
                // the font of the run itself.
                QCOMPARE(run.glyphs.first().glyphId, run.font->nominalGlyph(U')'));
            }
        }
        // Every run once in the reading order, which keeps the order of the text.
        QList<int> order = line.readingOrder;
        QString read;
        for (const int visual : std::as_const(order))
            read += line.runs.at(visual).text;
        QCOMPARE(read, text);
    }

    void alignment_data()
    {
        QTest::addColumn<int>("align");
        QTest::addColumn<bool>("atRightEdge");
        // Start and end follow the direction of the text: for right-to-left text the start is the
        // right edge.
        QTest::newRow("start of right-to-left text") << int(ShapedTextAlign::Start) << true;
        QTest::newRow("end of right-to-left text") << int(ShapedTextAlign::End) << false;
    }
    void alignment()
    {
        QFETCH(int, align);
        QFETCH(bool, atRightEdge);
        ShapedText element(QStringLiteral("کابل"), style(ShapedTextDirection::RightToLeft,
                                                         ShapedTextAlign(align)),
                           QStringLiteral("fa"));
        element.layout(BoxConstraints::loose(300, BoxConstraints::infinity));
        RecordingPageCanvas canvas;
        element.paint(canvas, QPointF(50, 10));
        QCOMPARE(canvas.texts.size(), 1);
        const auto &layer = canvas.texts.first();
        QVERIFY(layer.invisible);
        const double lineWidth = element.lines().first().width;
        const double expectedX = atRightEdge ? 50 + 300 - lineWidth : 50;
        QVERIFY2(std::abs(layer.baseline.x() - expectedX) < 1e-6, qPrintable(QString::number(layer.baseline.x())));
        QVERIFY(std::abs(layer.fitWidth - lineWidth) < 1e-6);
        QCOMPARE(canvas.depth, 0);
        // Four letters, four glyphs: alef comes before lam in this word, so the two do not merge
        // into a ligature.
        QCOMPARE(canvas.glyphs.size(), 4);
        for (const auto &glyph : canvas.glyphs)
            QVERIFY(glyph.origin.x() >= expectedX - 1e-6 && glyph.origin.x() <= expectedX + lineWidth);
    }

    // A character none of the fonts has, with no font that has a replacement glyph either:
    // the layout names the character and the fonts it tried.
    void missingCharacter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString tail = QStringLiteral(
            "Fonts checked: NotoNaskhArabic Regular. Add a font containing this glyph to "
            "fallbackFonts.");
        QTest::newRow("cjk") << QStringLiteral("سلام 中")
                             << QStringLiteral("No configured font supports \"中\" (U+4E2D). ") + tail;
        // The code point is written in upper-case hex with at least four digits, so D2C becomes
        // U+0D2C while U+1F600 keeps its five. The emoji is a surrogate pair in the string but is
        // reported as one character.
        QTest::newRow("padded to four digits")
            << QStringLiteral("ബ") << QStringLiteral("No configured font supports \"ബ\" (U+0D2C). ") + tail;
        QTest::newRow("beyond the basic plane")
            << QStringLiteral("کابل 😀")
            << QStringLiteral("No configured font supports \"😀\" (U+1F600). ") + tail;
    }
    void missingCharacter()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        // Vazirmatn has to be left out altogether. With it among the fonts the same characters
        // would be replaced, as the next test shows, and layout would not fail.
        ShapedTextStyle notoOnly = style();
        notoOnly.primaryFont = m_noto.get();
        notoOnly.fallbackFonts.clear();
        // Building the element stands outside the try block: the missing character is reported by
        // layout(), not by the constructor.
        ShapedText element(text, notoOnly, QStringLiteral("fa"));
        try {
            element.layout(BoxConstraints::loose(300, BoxConstraints::infinity));
            QFAIL("layout accepted a character no font has");
        } catch (const ShaperStateError &error) {
            // The message quotes the character itself, so it has to be decoded as UTF-8.
            QCOMPARE(QString::fromUtf8(error.what()), message);
        }
    }

    // With a font that has the replacement glyph, each character cluster no font draws becomes
    // one U+FFFD: the text is laid out and painted, its other letters unchanged in the layer.
    void undrawableClusterBecomesOneReplacement_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("drawn");
        const QString r(QChar(0xFFFD));
        QTest::newRow("cjk") << QStringLiteral("سلام 中") << QStringLiteral("سلام ") + r;
        QTest::newRow("emoji") << QStringLiteral("کابل 😀 جان") << QStringLiteral("کابل ") + r
                                                                     + QStringLiteral(" جان");
        // Three emoji joined by U+200D are one cluster and give one replacement, not three. The
        // plane takes its variation selector along into a single replacement as well.
        QTest::newRow("emoji family joined by ZWJ, with a variation selector")
            << QStringLiteral("احمد 👨\u200D👩\u200D👧 ✈\uFE0F")
            << QStringLiteral("احمد ") + r + QStringLiteral(" ") + r;
        // The non-joiner has no visible shape of its own, but it must stay in the text and not be
        // taken for an undrawable character.
        QTest::newRow("every character drawable: unchanged")
            << QStringLiteral("نمی\u200Cشود 12") << QStringLiteral("نمی\u200Cشود 12");
    }
    void undrawableClusterBecomesOneReplacement()
    {
        QFETCH(QString, text);
        QFETCH(QString, drawn);
        ShapedText element(text, style(), QStringLiteral("fa"));
        // The replacement is already in the text before layout() runs, so measuring, breaking and
        // painting all work on the same string.
        QCOMPARE(element.text(), drawn);
        element.layout(BoxConstraints::loose(300, BoxConstraints::infinity));
        RecordingPageCanvas canvas;
        element.paint(canvas, QPointF(0, 0));
        QString layer;
        for (const auto &piece : std::as_const(canvas.texts))
            layer += piece.text;
        // The words are looked up one by one, so the check does not depend on how the text is
        // divided into pieces or on the order of those pieces.
        for (const QString &word : drawn.split(QLatin1Char(' ')))
            QVERIFY2(layer.contains(word), qPrintable(layer));
        for (const auto &glyph : std::as_const(canvas.glyphs))
            QVERIFY(glyph.glyphId != 0); // no empty box
    }

    void namesOfTheEnums()
    {
        // The names consist of the type and the value with a small first letter, whatever the
        // spelling of the C++ enumerator.
        QCOMPARE(toString(ShapedTextAlign::Center), QStringLiteral("ShapedTextAlign.center"));
        QCOMPARE(toString(ShapedTextDirection::RightToLeft),
                 QStringLiteral("ShapedTextDirection.rightToLeft"));
    }
};

QTEST_GUILESS_MAIN(TestShapedText)
#include "tst_shaped_text.moc"

#pragma once

#include "documents/canvas/page_canvas.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>

#include <map>
#include <memory>
#include <optional>

struct PdfFontProgram;

// A small PDF writer of our own. Qt's PDF engine writes Arabic-script text as presentation forms
// and drops the letters whose shaped forms have no code point, so the text could not be searched
// or copied; here a shaped run is written with the glyphs HarfBuzz chose, in reading order, each
// code standing for its characters in a ToUnicode map, so the drawn text is itself the text
// layer and extraction gives back the characters as written.
// Each font file is embedded once per document however many ShapedFonts were made from it, and
// only with the glyphs the document's text uses. A run met again (a table repeats the same
// names, words and currencies on every row) and a repeated block (a page header, a table's
// heading row) are forms placed wherever they stand; one named only once is written in place.
// Text and placements share one chain of moves in whole units from the last, so a long report,
// mostly placements, costs a few bytes for each. For the same reason a page's content writes a
// colour or a text setting only where it changes, and strings code each glyph in one byte where
// they can (a Latin word reads as itself).
class PdfDocumentWriter : public PageCanvas
{
public:
    explicit PdfDocumentWriter(const QSizeF &pageSizePoints);
    ~PdfDocumentWriter() override;

    void setTitle(const QString &title) { m_title = title; }
    int pageCount() const { return int(m_pages.size()); }
    // The finished document; the writer can go on adding pages afterwards.
    QByteArray toPdf() const;

    QSizeF pageSize() const override { return m_pageSize; }
    void newPage() override;
    void save() override;
    void restore() override;
    void setFillColor(const QColor &color) override;
    void moveTo(double x, double y) override;
    void lineTo(double x, double y) override;
    void cubicTo(double x1, double y1, double x2, double y2, double x, double y) override;
    void closePath() override;
    void fillPath() override;
    void fillRect(const QRectF &rect, const QColor &color) override;
    void strokeLine(const QPointF &from, const QPointF &to, const QColor &color,
                    double width) override;
    void strokeLines(const QList<QLineF> &lines, const QColor &color, double width) override;
    void fillGlyph(const ShapedFont &font, quint32 glyphId, const GlyphOutline &outline,
                   const QPointF &origin, double scale) override;
    void fillGlyphRun(const ShapedFont &font, const QList<ShapedGlyph> &glyphs,
                      const QPointF &origin, double scale) override;
    void drawText(const ShapedFont &font, const QString &text, const QPointF &baseline,
                  double fontSize, bool invisible, double fitWidth = 0,
                  bool rightToLeft = false) override;
    void drawShapedRun(const ShapedFont &font, const QList<ShapedGlyph> &glyphs,
                       const QString &text, bool rightToLeft, const QPointF &origin,
                       double fontSize) override;
    void drawCondensedRun(const ShapedFont &font, const QList<ShapedGlyph> &glyphs,
                          const QString &text, bool rightToLeft, const QPointF &origin,
                          double fontSize, double widthScale) override;
    void wordBreak() override { m_wordBreak = true; }
    void cellBreak() override { m_cellBreak = true; }
    void beginRepeatable() override;
    void endRepeatable() override;

private:
    struct FontUse
    {
        std::shared_ptr<const PdfFontProgram> program;
        QByteArray resourceName;
        QSet<quint32> glyphs;              // every glyph written, for the font's subset
        QMap<quint16, quint32> glyphsByCode;
        QMap<quint16, int> widths;         // code → advance in thousandths of an em
        QMap<quint16, QString> unicode;    // code → the characters it stands for
        // The code a string gives a glyph standing for some characters at some width: one
        // byte for the first ones (a Latin letter, digit or sign under its own ASCII code where
        // that is free), two bytes after them (see kCodeSpace). One glyph may stand for different characters
        // (a shaped form shared by two letters), each then with a code of its own.
        QHash<QPair<quint64, QString>, quint16> codes;
        quint16 nextNarrow = 0x00;
        quint16 nextWide = 0xC000;
        // An empty `text` maps the code to no characters.
        quint16 code(quint32 glyph, const QString &text, int width);
    };
    // Where a content stream names a run's or a block's form ("/R7 Do"): such a form named
    // only once in the whole document is written there in its place.
    struct FormUse
    {
        qsizetype at = 0;
        qsizetype length = 0;
        int form = 0;
    };
    struct GlyphForm
    {
        QByteArray resourceName;
        QByteArray content;
        QRectF box;
        bool usesForms = false; // a run's or block's form places glyph forms
        bool inlinable = false; // a run or a block, written in place where named once
        bool writesText = false; // a run's visible text: needs the text drawn filled, unstretched
        int unitsPerEm = 1000;   // a run's: the units of an em it is drawn in
        QList<FormUse> uses;    // in content
    };
    // Consecutive placements at one scale share one transformation: each next one moves from
    // the last by whole font units.
    struct PlacementChain
    {
        double scale = 0;
        double widthScale = 1;
        QPointF origin;
        qint64 x = 0; // font units from origin, y up
        qint64 y = 0;
    };

    // What the content has set so far, as far as the writer knows it: a setting is written only
    // where it changes. Empty or negative is not known (the start of a repeatable block, which
    // may be placed anywhere).
    struct EmittedState
    {
        std::optional<QColor> fill;
        QByteArray font;
        QByteArray fontSize;
        int renderMode = -1;
        QByteArray horizontalScale;
    };
    enum class Open { Nothing, Text, Chain };
    // The shown part of a text object: the operator with its glyphs and where the text line
    // starts.
    struct TextShow
    {
        QPointF start;
        double horizontalScale = 100;
        QByteArray show;
        double advance = 0; // how far the show moves the pen, thousandths of an em unstretched
    };

    // The current page's content, ready for drawing given in page coordinates: any open text
    // object or placement chain closed and the origin back at the page's corner.
    QByteArray &page();
    void closeOpen();
    void closeText();
    // The origin moved to (x, y), thousandths of a point from the page's corner.
    void moveOrigin(qint64 x, qint64 y);
    // The fill colour asked for, written where the content's differs.
    void syncFill(QByteArray &out);
    // One piece of text on the page, in the text object open there when there is one.
    void appendPageText(const ShapedFont &font, const QString &text, const QPointF &baseline,
                        double fontSize, bool invisible, double fitWidth, bool rightToLeft);
    TextShow textShow(const ShapedFont &font, const QString &text, const QPointF &baseline,
                      double fontSize, double fitWidth, bool rightToLeft);
    // A shaped run written with its own glyphs, each standing for its characters, in reading
    // order; nothing when its glyphs cannot be matched to its characters one by one. With
    // `leadingSpace`, a space comes first, just before the run's first glyph.
    std::optional<TextShow> shapedShow(const ShapedFont &font, const QList<ShapedGlyph> &glyphs,
                                       const QString &text, bool rightToLeft,
                                       const QPointF &origin, double fontSize,
                                       double widthScale, bool raised, bool leadingSpace);
    struct ShowPiece;
    // The run's codes in reading order; nothing when its glyphs cannot be matched to its
    // characters one by one.
    static std::optional<QList<ShowPiece>> readingPieces(const ShapedFont &font,
                                                         const QList<ShapedGlyph> &glyphs,
                                                         const QString &text, bool rightToLeft);
    // The show of those codes from `origin`, each moved to its place where the pen would not
    // bring it there.
    TextShow writtenShow(const ShapedFont &font, const QList<ShapedGlyph> &glyphs,
                         const QList<ShowPiece> &pieces, const QPointF &origin, double fontSize,
                         double widthScale);
    void appendShow(const ShapedFont &font, const TextShow &shown, double fontSize,
                    bool invisible);
    void closeChain();
    // A chain from `origin` at `scale` points per unit, y up.
    void openChain(const QPointF &origin, double scale);
    class ObjectList;
    // How often each form is named in the document, and the names of those kept as objects.
    struct FormNames
    {
        QList<int> named;
        QList<QByteArray> names;
    };
    // The document's parts as objects; each answers the entries its resources name them by
    // (the page tree: its kids).
    QByteArray writeFonts(ObjectList &objects) const;
    FormNames formNames() const;
    QByteArray writeForms(ObjectList &objects, const FormNames &forms, int resources) const;
    QByteArray writePages(ObjectList &objects, const FormNames &forms, int pages) const;
    // Content with every form named only once (count from `named`) written in its place.
    // The forms kept are named by `names` there.
    QByteArray expanded(const QByteArray &content, const QList<FormUse> &uses,
                        const QList<int> &named, const QList<QByteArray> &names) const;
    void colorOperands(QByteArray &out, const QColor &color) const;
    QByteArray alphaState(int alpha);
    FontUse &fontUse(const ShapedFont &font);
    // The level lines of `lines` with the extent of `level`, each stroked on its own.
    static void appendLevelLines(QByteArray &out, const QList<QLineF> &lines, const QLineF &level);
    // The form of one glyph (made on first use); -1 for a glyph without outline.
    int glyphForm(quint64 fontId, quint32 glyphId, const GlyphOutline &outline);
    // `widthScale` narrows the form across (a condensed run).
    void placeForm(int index, const QPointF &origin, double scale, double widthScale = 1);
    // One text object written with the font's own glyphs (see drawText); `yDown` for the page,
    // y up inside a form.
    void appendTextObject(QByteArray &out, const ShapedFont &font, const QString &text,
                          const QPointF &baseline, double fontSize, bool invisible,
                          double fitWidth, bool rightToLeft, bool yDown);
    // The same number for every font made from the same file.
    quint64 canonicalFontId(const PdfFontProgram &program);
    // Before a piece of text from `left` to `right` on `baseline`: when the piece before it
    // stands on the same line with a gap between them, an invisible space fills the gap.
    void separateFromPrevious(const ShapedFont &font, double left, double right, double baseline,
                              double fontSize);

    struct PlacedText
    {
        const ShapedFont *font = nullptr;
        double left = 0;
        double right = 0;
        double baseline = 0;
        double fontSize = 0;
    };
    std::optional<PlacedText> m_lastText; // on the current page
    QColor m_fill = Qt::black;            // asked for by the drawing
    QList<QColor> m_savedFills;
    EmittedState m_emitted;
    EmittedState m_chainEntry;            // restored when the chain's q … Q closes
    QList<EmittedState> m_frameEntries;   // the page's own frame, then each open block's
    Open m_open = Open::Nothing;
    qint64 m_originX = 0;                 // thousandths of a point, y down
    qint64 m_originY = 0;
    qint64 m_textX = 0;                   // the open text object's line start, in chain units
    qint64 m_textY = 0;
    double m_penX = 0;                    // where the last show left the pen, the same units
    qint64 m_penY = 0;
    bool m_wordBreak = false;
    bool m_cellBreak = false;
    bool m_leadingSpace = false;          // the next text begins with a space (see cellBreak)

    QSizeF m_pageSize;
    QString m_title;
    QList<QByteArray> m_pages;
    QList<QList<FormUse>> m_pageUses;
    std::optional<PlacementChain> m_chain;
    double m_formScale = 0; // of the form placed last
    struct RepeatableStart
    {
        qsizetype at = 0;    // in the current page
        qint64 pieces = 0;   // text pieces placed before it
        EmittedState before; // what the content had set before the block
        QColor fill;         // the colour asked for before it
        double formScale = 0; // the scale of the forms placed last before it
        // Whether anything in it is drawn in page coordinates; when nothing is, the block
        // stands wherever its first move takes it, and that move is its placement.
        bool fixed = false;
        qsizetype firstMoveLength = 0; // of the move written just after its "q"
        qint64 firstMoveX = 0;         // thousandths of a point from the page's corner
        qint64 firstMoveY = 0;
    };
    QList<RepeatableStart> m_repeatableStarts; // of the blocks being drawn
    qint64 m_pieces = 0;                       // text pieces placed so far
    QHash<QByteArray, int> m_blockFormIndex; // a block's content → its form
    // A block drawn only from its first move, by its content without that move: the block
    // first drawn so and where its move took it.
    struct MovableBlock
    {
        QByteArray content;
        qint64 x = 0;
        qint64 y = 0;
    };
    QHash<QByteArray, MovableBlock> m_movableBlocks;
    QHash<QByteArray, int> m_strokeFormIndex; // upright lines at unit height → their form
    std::map<quint64, FontUse> m_fonts; // by canonical font id
    QHash<quint64, quint64> m_canonicalIds;
    QHash<QByteArray, quint64> m_idsByContent;
    QHash<QPair<quint64, quint32>, int> m_glyphFormIndex;
    QList<GlyphForm> m_glyphForms;
    QHash<QByteArray, int> m_runFormIndex; // a run's font and glyphs → its form
    QSet<QByteArray> m_runsWritten;        // runs written as text so far, not yet as forms
    QMap<int, QByteArray> m_alphaStates;
};

namespace PdfSyntax {
// Appends a number in the short form PDF content uses (at most three decimals).
void appendNumber(QByteArray &out, double value);
}

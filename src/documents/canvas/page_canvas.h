#pragma once

#include <QColor>
#include <QLineF>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>

class PageCanvas;
// The fonts the text shaper loads; a canvas takes them by reference and leaves them to its
// overrides, so the canvas itself knows nothing of shaping.
class ShapedFont;

// One shaped glyph in font units.
struct ShapedGlyph
{
    quint32 glyphId = 0;
    qint32 xAdvance = 0;
    qint32 xOffset = 0;
    qint32 yOffset = 0;
    // Where the glyph's characters start in the shaped text (UTF-16 index); -1 when not known.
    qint32 cluster = -1;
};

// One drawing step of a glyph outline in font units, y pointing up. There is no quadratic step:
// quadratic segments become cubic ones when the outline is extracted.
struct GlyphPathCommand
{
    enum Kind { MoveTo, LineTo, CubicTo, ClosePath };
    Kind kind = ClosePath;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, x = 0, y = 0;

    static GlyphPathCommand moveTo(double x, double y) { return {MoveTo, 0, 0, 0, 0, x, y}; }
    static GlyphPathCommand lineTo(double x, double y) { return {LineTo, 0, 0, 0, 0, x, y}; }
    static GlyphPathCommand cubicTo(double x1, double y1, double x2, double y2, double x, double y)
    {
        return {CubicTo, x1, y1, x2, y2, x, y};
    }
    static GlyphPathCommand closePath() { return {}; }
    // The cubic that draws the quadratic from (x0, y0) over control (cx, cy) to (x, y).
    static GlyphPathCommand cubicFromQuadratic(double x0, double y0, double cx, double cy, double x,
                                               double y);

    // Draws the step on a page whose y axis points down, the glyph origin at (x0, y0) points and
    // `scale` points per font unit.
    void replay(PageCanvas &canvas, double x0, double y0, double scale) const;

    bool operator==(const GlyphPathCommand &other) const = default;
};

// The unmodifiable outline of one glyph, shared between copies.
class GlyphOutline
{
public:
    GlyphOutline() = default;
    explicit GlyphOutline(QList<GlyphPathCommand> commands);

    const QList<GlyphPathCommand> &commands() const { return *m_commands; }
    bool isEmpty() const { return m_commands->isEmpty(); }
    // Same outline object: the cache hands out the one it made.
    bool sharesDataWith(const GlyphOutline &other) const { return m_commands == other.m_commands; }

private:
    std::shared_ptr<const QList<GlyphPathCommand>> m_commands =
        std::make_shared<const QList<GlyphPathCommand>>();
};

// The surface every page element paints on, in points with the origin at the page's top-left
// corner and y pointing down. One paint routine serves the PDF file (PdfDocumentWriter), and the
// preview and the printer (PainterPageCanvas over a QPagedPaintDevice).
class PageCanvas
{
public:
    virtual ~PageCanvas() = default;

    virtual QSizeF pageSize() const = 0;
    // Ends the current page and starts the next one, of the same size.
    virtual void newPage() = 0;

    virtual void save() = 0;
    virtual void restore() = 0;
    virtual void setFillColor(const QColor &color) = 0;

    // Path building and a non-zero fill in the current fill colour.
    virtual void moveTo(double x, double y) = 0;
    virtual void lineTo(double x, double y) = 0;
    virtual void cubicTo(double x1, double y1, double x2, double y2, double x, double y) = 0;
    virtual void closePath() = 0;
    virtual void fillPath() = 0;

    virtual void fillRect(const QRectF &rect, const QColor &color) = 0;
    virtual void strokeLine(const QPointF &from, const QPointF &to, const QColor &color,
                            double width) = 0;
    virtual void strokeRect(const QRectF &rect, const QColor &color, double width);
    // Several lines of one colour and width (a table's grid).
    virtual void strokeLines(const QList<QLineF> &lines, const QColor &color, double width);

    // One glyph as one filled path, its origin at `origin` and `scale` points per font unit.
    // The default replays the outline; a writer may reuse one drawn copy per glyph.
    virtual void fillGlyph(const ShapedFont &font, quint32 glyphId, const GlyphOutline &outline,
                           const QPointF &origin, double scale);
    // A shaped run's glyphs (visual order, font units) from its left end at `origin` on the
    // baseline. A writer may reuse one drawn copy per run; a canvas without copies lets the font
    // fill each glyph (ShapedFont::paintGlyphRun).
    virtual void fillGlyphRun(const ShapedFont &font, const QList<ShapedGlyph> &glyphs,
                              const QPointF &origin, double scale) = 0;

    // Text written with the font's own characters (no shaping) from `baseline`, which is the
    // text's left end. Left to right, `text` is in the order its characters stand on the page;
    // right to left, `text` is in reading order and each character is placed to the left of the
    // one before, the first at the right end, so a reader that takes the characters in the order
    // they are written gets the words as they are read. Visible text is filled in the current
    // fill colour; invisible text is only there to be searched and copied. A positive
    // `fitWidth` stretches or squeezes the text horizontally to that width.
    virtual void drawText(const ShapedFont &font, const QString &text, const QPointF &baseline,
                          double fontSize, bool invisible, double fitWidth = 0,
                          bool rightToLeft = false) = 0;

    // One shaped run at `origin` (its left end on the baseline): its glyphs as fillGlyphRun
    // draws them, and its characters (`text`, in reading order) as invisible text stretched
    // over the run, as drawText writes them (ShapedFont::paintShapedRun). Runs are drawn in
    // reading order.
    virtual void drawShapedRun(const ShapedFont &font, const QList<ShapedGlyph> &glyphs,
                               const QString &text, bool rightToLeft, const QPointF &origin,
                               double fontSize) = 0;

    // The same run squeezed across to `widthScale` (below 1) of its width at its full height: a
    // whole e-mail address or phone number wider than its line stays as tall as the text
    // around it. The default draws it smaller all over.
    virtual void drawCondensedRun(const ShapedFont &font, const QList<ShapedGlyph> &glyphs,
                                  const QString &text, bool rightToLeft, const QPointF &origin,
                                  double fontSize, double widthScale)
    {
        drawShapedRun(font, glyphs, text, rightToLeft, origin, fontSize * widthScale);
    }

    // The next text drawn is a separate word of the line the last text stands on (a label
    // and its value drawn apart): a writer with a text layer puts a space between them there.
    virtual void wordBreak() {}
    // The next text drawn begins the next cell of a table's row: a writer with a text layer
    // keeps it apart from the last cell's text however near their lines stand.
    virtual void cellBreak() {}

    // The drawing between these two calls may stand the same on many pages (a page's header
    // and footer, a table's heading row): a writer may keep one copy of identical drawing and
    // place it again. Pairs nest (a footer with parts that stay the same); the drawing leaves the
    // graphics state as it found it.
    virtual void beginRepeatable() {}
    virtual void endRepeatable() {}
};

#pragma once

#include <QColor>
#include <QLineF>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

class ShapedFont;
class GlyphOutline;
struct ShapedGlyph;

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
    // baseline. The default fills each glyph; a writer may reuse one drawn copy per run.
    virtual void fillGlyphRun(const ShapedFont &font, const QList<ShapedGlyph> &glyphs,
                              const QPointF &origin, double scale);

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
    // over the run, as drawText writes them. Runs are drawn in reading order.
    virtual void drawShapedRun(const ShapedFont &font, const QList<ShapedGlyph> &glyphs,
                               const QString &text, bool rightToLeft, const QPointF &origin,
                               double fontSize);
};

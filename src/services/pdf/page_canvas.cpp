/*
 * Supplies default drawing operations built from the primitives a concrete canvas implements.
 * Rectangles and line lists become strokeLine calls, a glyph becomes replayed path commands ended
 * by one fillPath, and a shaped run becomes positioned glyphs with invisible text over them. Run
 * positions stay in font units until they are multiplied by the scale.
 */
#include "services/pdf/page_canvas.h"

#include "pdf_text_shaper/font/shaped_font.h"
#include "pdf_text_shaper/rendering/harfbuzz_glyph_outline_extractor.h"

void PageCanvas::strokeRect(const QRectF &rect, const QColor &color, double width)
{
    strokeLine(rect.topLeft(), rect.topRight(), color, width);
    strokeLine(rect.topRight(), rect.bottomRight(), color, width);
    strokeLine(rect.bottomRight(), rect.bottomLeft(), color, width);
    strokeLine(rect.bottomLeft(), rect.topLeft(), color, width);
}

void PageCanvas::fillGlyph(const ShapedFont &, quint32, const GlyphOutline &outline,
                           const QPointF &origin, double scale)
{
    for (const GlyphPathCommand &command : outline.commands())
        command.replay(*this, origin.x(), origin.y(), scale);
    fillPath();
}

void PageCanvas::strokeLines(const QList<QLineF> &lines, const QColor &color, double width)
{
    for (const QLineF &line : lines)
        strokeLine(line.p1(), line.p2(), color, width);
}

void PageCanvas::fillGlyphRun(const ShapedFont &font, const QList<ShapedGlyph> &glyphs,
                              const QPointF &origin, double scale)
{
    // HarfBuzz gives right-to-left runs negative advances; the pen starts at the run's left end.
    qint64 signedAdvance = 0;
    for (const ShapedGlyph &glyph : glyphs)
        signedAdvance += glyph.xAdvance;
    // Advances of -500 and -300 sum to -800, so the pen starts at 800, moves to 300 and ends at 0.
    double pen = signedAdvance < 0 ? double(-signedAdvance) : 0;
    for (const ShapedGlyph &glyph : glyphs) {
        // The y offset is subtracted because font units count upwards while page y grows
        // downwards.
        font.paintGlyph(*this, glyph.glyphId, origin.x() + (glyph.xOffset + pen) * scale,
                        origin.y() - glyph.yOffset * scale, scale);
        pen += glyph.xAdvance;
    }
}

void PageCanvas::drawShapedRun(const ShapedFont &font, const QList<ShapedGlyph> &glyphs,
                               const QString &text, bool rightToLeft, const QPointF &origin,
                               double fontSize)
{
    // At 12 points with 1000 units per em, one font unit is 0.012 points.
    const double scale = fontSize / font.unitsPerEm();
    fillGlyphRun(font, glyphs, origin, scale);
    if (text.isEmpty())
        return;
    qint64 signedAdvance = 0;
    for (const ShapedGlyph &glyph : glyphs)
        signedAdvance += glyph.xAdvance;
    // The width must be positive to take effect, hence the absolute value: a sum of -800 at 0.012
    // gives 9.6 points.
    drawText(font, text, origin, fontSize, true, double(std::llabs(signedAdvance)) * scale,
             rightToLeft);
}

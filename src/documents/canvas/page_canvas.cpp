/*
 * Supplies the default drawing that can be built from a canvas's own primitives: rectangles and
 * line groups become single lines, and a glyph becomes a replayed path. Outline commands stay in
 * font units until replay() applies origin and scale.
 */
#include "documents/canvas/page_canvas.h"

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
    // Fills once after all contours; filling each alone would paint over the hole in a letter such
    // as "o".
    fillPath();
}

void PageCanvas::strokeLines(const QList<QLineF> &lines, const QColor &color, double width)
{
    for (const QLineF &line : lines)
        strokeLine(line.p1(), line.p2(), color, width);
}

void GlyphPathCommand::replay(PageCanvas &canvas, double x0, double y0, double scale) const
{
    // Font units point up, the page's y axis points down.
    switch (kind) {
    case MoveTo:
        // With the origin at y 100 and scale 0.01, a point 700 units up lands at 93.
        canvas.moveTo(x0 + x * scale, y0 - y * scale);
        break;
    case LineTo:
        canvas.lineTo(x0 + x * scale, y0 - y * scale);
        break;
    case CubicTo:
        canvas.cubicTo(x0 + x1 * scale, y0 - y1 * scale, x0 + x2 * scale, y0 - y2 * scale,
                       x0 + x * scale, y0 - y * scale);
        break;
    case ClosePath:
        canvas.closePath();
        break;
    }
}

GlyphPathCommand GlyphPathCommand::cubicFromQuadratic(double x0, double y0, double cx, double cy,
                                                      double x, double y)
{
    // Each cubic control lies two thirds of the way from its end point to the quadratic control:
    // for x values 0, 3, 6 they are 2 and 4.
    return cubicTo(x0 + (cx - x0) * 2.0 / 3.0, y0 + (cy - y0) * 2.0 / 3.0, x + (cx - x) * 2.0 / 3.0,
                   y + (cy - y) * 2.0 / 3.0, x, y);
}

GlyphOutline::GlyphOutline(QList<GlyphPathCommand> commands)
    : m_commands(std::make_shared<const QList<GlyphPathCommand>>(std::move(commands)))
{
}

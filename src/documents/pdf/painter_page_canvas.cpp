/*
 * Draws page content through a QPainter, in points with y growing downwards. The constructor sets
 * the scale from points to device units that later coordinates rely on. Path segments gather in
 * m_path until fillPath paints and clears them, in the colour last given to setFillColor. Text is
 * mostly handed to the ShapedFont together with this canvas to paint on, while fillGlyph paints
 * one outline from a cache of paths.
 */
#include "documents/pdf/painter_page_canvas.h"

#include "documents/shaping/harfbuzz_unicode_properties.h"
#include "documents/shaping/shaped_font.h"

#include <QPagedPaintDevice>
#include <QPainter>

PainterPageCanvas::PainterPageCanvas(QPainter &painter, QPagedPaintDevice &device)
    : PainterPageCanvas(painter, device.pageLayout().paintRect(QPageLayout::Point).size())
{
    m_device = &device;
}

PainterPageCanvas::PainterPageCanvas(QPainter &painter, const QSizeF &pageSize)
    : m_painter(painter)
    , m_pageSize(pageSize)
{
    const QPaintDevice *device = painter.device();
    m_painter.resetTransform();
    // A point is 1/72 inch, so at 300 dpi the scale is 300 / 72, about 4.17, and 72 points cover
    // 300 device units. The reset before it keeps an earlier transform from multiplying in.
    m_painter.scale(device->logicalDpiX() / 72.0, device->logicalDpiY() / 72.0);
    m_painter.setRenderHint(QPainter::Antialiasing);
    m_path.setFillRule(Qt::WindingFill);
}

void PainterPageCanvas::newPage()
{
    if (m_device)
        m_device->newPage();
}

void PainterPageCanvas::save()
{
    m_painter.save();
    // The fill colour is a member here and not part of the painter's state, so it needs a stack of
    // its own, kept in step with the painter's.
    m_savedFills.append(m_fill);
}

void PainterPageCanvas::restore()
{
    m_painter.restore();
    if (!m_savedFills.isEmpty())
        m_fill = m_savedFills.takeLast();
}

void PainterPageCanvas::setFillColor(const QColor &color)
{
    m_fill = color;
}

void PainterPageCanvas::moveTo(double x, double y)
{
    m_path.moveTo(x, y);
}

void PainterPageCanvas::lineTo(double x, double y)
{
    m_path.lineTo(x, y);
}

void PainterPageCanvas::cubicTo(double x1, double y1, double x2, double y2, double x, double y)
{
    m_path.cubicTo(x1, y1, x2, y2, x, y);
}

void PainterPageCanvas::closePath()
{
    m_path.closeSubpath();
}

void PainterPageCanvas::fillPath()
{
    m_painter.fillPath(m_path, m_fill);
    m_path = QPainterPath();
    // A new QPainterPath starts with the odd-even rule, so the winding rule has to be set again
    // for the next path.
    m_path.setFillRule(Qt::WindingFill);
}

void PainterPageCanvas::fillRect(const QRectF &rect, const QColor &color)
{
    m_painter.fillRect(rect, color);
}

void PainterPageCanvas::strokeLine(const QPointF &from, const QPointF &to, const QColor &color,
                                   double width)
{
    m_painter.save();
    m_painter.setPen(QPen(color, width));
    m_painter.drawLine(from, to);
    m_painter.restore();
}

void PainterPageCanvas::fillGlyphRun(const ShapedFont &font, const QList<ShapedGlyph> &glyphs,
                                     const QPointF &origin, double scale)
{
    font.paintGlyphRun(*this, glyphs, origin, scale);
}

void PainterPageCanvas::drawShapedRun(const ShapedFont &font, const QList<ShapedGlyph> &glyphs,
                                      const QString &text, bool rightToLeft, const QPointF &origin,
                                      double fontSize)
{
    font.paintShapedRun(*this, glyphs, text, rightToLeft, origin, fontSize);
}

void PainterPageCanvas::drawCondensedRun(const ShapedFont &font, const QList<ShapedGlyph> &glyphs,
                                         const QString &text, bool rightToLeft,
                                         const QPointF &origin, double fontSize, double widthScale)
{
    m_painter.save();
    // The origin goes into the transform and the run is drawn at zero, so the scale narrows the
    // run without moving it. Scaled by 0.8 directly, a run at x 100 would start at 80.
    m_painter.translate(origin);
    m_painter.scale(widthScale, 1);
    font.paintShapedRun(*this, glyphs, text, rightToLeft, QPointF(0, 0), fontSize);
    m_painter.restore();
}

void PainterPageCanvas::fillGlyph(const ShapedFont &font, quint32 glyphId,
                                  const GlyphOutline &outline, const QPointF &origin, double scale)
{
    // The cached path is unscaled, so one entry per font and glyph serves every size; position and
    // size come from the transform below.
    const QPair<quint64, quint32> key(font.pdfFont()->id, glyphId);
    auto it = m_glyphPaths.find(key);
    if (it == m_glyphPaths.end()) {
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        for (const GlyphPathCommand &command : outline.commands()) {
            switch (command.kind) {
            case GlyphPathCommand::MoveTo:
                // Outlines have y growing upwards and the page has it growing downwards, hence the
                // minus on each y.
                path.moveTo(command.x, -command.y);
                break;
            case GlyphPathCommand::LineTo:
                path.lineTo(command.x, -command.y);
                break;
            case GlyphPathCommand::CubicTo:
                path.cubicTo(command.x1, -command.y1, command.x2, -command.y2, command.x,
                             -command.y);
                break;
            case GlyphPathCommand::ClosePath:
                path.closeSubpath();
                break;
            }
        }
        it = m_glyphPaths.insert(key, path);
    }
    m_painter.save();
    m_painter.translate(origin);
    m_painter.scale(scale, scale);
    m_painter.fillPath(*it, m_fill);
    m_painter.restore();
}

void PainterPageCanvas::drawText(const ShapedFont &font, const QString &text,
                                 const QPointF &baseline, double fontSize, bool invisible,
                                 double fitWidth, bool rightToLeft)
{
    if (invisible || text.isEmpty())
        return;
    const double scale = fontSize / font.unitsPerEm();
    QList<quint32> glyphs;
    qint64 advance = 0;
    for (const char32_t codePoint : HarfBuzzUnicodeProperties::codePoints(text)) {
        glyphs.append(font.nominalGlyph(codePoint));
        advance += font.glyphAdvance(glyphs.last());
    }
    // Only the advances are stretched, not the glyph shapes. With advances of 5000 units at scale
    // 0.01 the text is 50 points wide, so a fitWidth of 60 gives 1.2. A zero advance keeps 1.0 and
    // avoids dividing by zero.
    const double stretch = fitWidth > 0 && advance > 0 ? fitWidth / (advance * scale) : 1.0;
    if (rightToLeft)
        std::reverse(glyphs.begin(), glyphs.end()); // reading order to the order on the page
    // The baseline point is the left end in both directions, since x only moves by the advances
    // from here.
    double x = baseline.x();
    for (const quint32 glyph : glyphs) {
        font.paintGlyph(*this, glyph, x, baseline.y(), scale);
        x += font.glyphAdvance(glyph) * scale * stretch;
    }
}

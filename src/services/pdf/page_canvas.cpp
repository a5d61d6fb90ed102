#include "services/pdf/page_canvas.h"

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

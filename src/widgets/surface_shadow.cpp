#include "widgets/surface_shadow.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace SurfaceShadow {

void paint(QPainter &painter, const QRectF &box, qreal radius, const QColor &colour,
           QPointF offset, qreal blur)
{
    if (colour.alpha() == 0 || box.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // One-pixel rings from the outer edge inwards, each a faint fill: where n rings overlap
    // the shadow has built up to 1 - (1 - a)^n, so it fades out smoothly towards the far edge
    // and reaches the colour's own alpha at the box, without blurring an image on every paint.
    const int steps = qMax(1, qRound(blur));
    const QRectF shifted = box.translated(offset);
    QColor ring = colour;
    ring.setAlphaF(1.0 - std::pow(1.0 - colour.alphaF(), 1.0 / steps));
    for (int i = steps; i >= 1; --i) {
        const qreal grow = qreal(i) - 0.5; // beyond the box
        QPainterPath path;
        path.addRoundedRect(shifted.adjusted(-grow, -grow, grow, grow), radius + grow,
                            radius + grow);
        painter.fillPath(path, ring);
    }
    painter.restore();
}

} // namespace SurfaceShadow

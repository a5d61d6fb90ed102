// Soft shadows painted by a surface itself: cheaper than a graphics effect for windows (sheets,
// dialogs) that draw their own transparent margin, and the same look everywhere.
#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace SurfaceShadow {

// Paints the shadow of a rounded box: colour (its alpha is the darkest point), shifted by
// offset and spread out over blur logical pixels beyond the box's edges.
void paint(QPainter &painter, const QRectF &box, qreal radius, const QColor &colour,
           QPointF offset, qreal blur);

} // namespace SurfaceShadow

#include "widgets/app_icons.h"

#include <QPainter>
#include <QPainterPath>

void paintAppIcon(QPainter &painter, const QRectF &box, AppIcon icon, const QColor &colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Icons are drawn on a 24-unit grid, as the usual line-icon sets are.
    const qreal scale = qMin(box.width(), box.height()) / 24.0;
    painter.translate(box.center().x() - 12 * scale, box.center().y() - 12 * scale);
    painter.scale(scale, scale);
    QPen pen(colour, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF circle(3, 3, 18, 18);
    switch (icon) {
    case AppIcon::checkCircle: {
        painter.drawEllipse(circle);
        QPainterPath tick;
        tick.moveTo(8, 12.3);
        tick.lineTo(10.8, 15);
        tick.lineTo(16.2, 9.4);
        painter.drawPath(tick);
        break;
    }
    case AppIcon::info:
        painter.drawEllipse(circle);
        painter.drawLine(QPointF(12, 11), QPointF(12, 16.5));
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(QPointF(12, 7.8), 1.25, 1.25);
        break;
    case AppIcon::warning: {
        QPainterPath triangle;
        triangle.moveTo(12, 3.5);
        triangle.lineTo(21.5, 20);
        triangle.lineTo(2.5, 20);
        triangle.closeSubpath();
        painter.drawPath(triangle);
        painter.drawLine(QPointF(12, 9.5), QPointF(12, 14));
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(QPointF(12, 17), 1.2, 1.2);
        break;
    }
    case AppIcon::error:
        painter.drawEllipse(circle);
        painter.drawLine(QPointF(12, 7.5), QPointF(12, 13));
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(QPointF(12, 16.3), 1.2, 1.2);
        break;
    case AppIcon::arrowForward: {
        painter.drawLine(QPointF(4.5, 12), QPointF(19, 12));
        QPainterPath head;
        head.moveTo(13, 6);
        head.lineTo(19, 12);
        head.lineTo(13, 18);
        painter.drawPath(head);
        break;
    }
    case AppIcon::search:
        painter.drawEllipse(QRectF(4, 4, 12, 12));
        painter.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
        break;
    case AppIcon::arrowDropDown:
    case AppIcon::arrowDropUp: {
        QPainterPath tri;
        if (icon == AppIcon::arrowDropDown) {
            tri.moveTo(7, 10);
            tri.lineTo(17, 10);
            tri.lineTo(12, 15);
        } else {
            tri.moveTo(7, 14);
            tri.lineTo(17, 14);
            tri.lineTo(12, 9);
        }
        tri.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawPath(tri);
        break;
    }
    }
    painter.restore();
}

QPixmap appIconPixmap(AppIcon icon, int size, const QColor &colour, qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintAppIcon(painter, QRectF(0, 0, size, size), icon, colour);
    return pixmap;
}

/*
 * Paints line icons from coordinates on a 24 by 24 grid, which is scaled and centred in the box
 * the caller gives. The outlines share one round-capped pen, and small filled dots go through a
 * local helper. The painter's state is saved first and restored last, so the caller's pen, brush
 * and transform survive. The pixmap function runs the same drawing on a transparent image.
 */
#include "widgets/client_icons.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

void paintClientIcon(QPainter &painter, const QRectF &box, ClientIcon icon, const QColor &colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The shorter side decides: a box of 48 by 30 gives a scale of 1.25, a 30-pixel icon in the
    // middle and a stroke of 2.5 pixels.
    const qreal scale = qMin(box.width(), box.height()) / 24.0;
    painter.translate(box.center().x() - 12 * scale, box.center().y() - 12 * scale);
    painter.scale(scale, scale);
    painter.setPen(QPen(colour, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // Saves and restores around itself, so outlines drawn after a dot keep their pen and stay
    // unfilled.
    auto dot = [&](QPointF at, qreal r) {
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(at, r, r);
        painter.restore();
    };
    switch (icon) {
    case ClientIcon::edit: {
        QPainterPath pencil;
        pencil.moveTo(4, 20);
        pencil.lineTo(4.8, 16);
        pencil.lineTo(15.5, 5.3);
        pencil.lineTo(18.7, 8.5);
        pencil.lineTo(8, 19.2);
        pencil.closeSubpath();
        painter.drawPath(pencil);
        // Runs parallel to the pencil's blunt end, two units in, and meets both long edges
        // exactly.
        painter.drawLine(QPointF(13.5, 7.3), QPointF(16.7, 10.5));
        break;
    }
    case ClientIcon::deleteBin:
        painter.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
        painter.drawLine(QPointF(9.5, 6.5), QPointF(10, 4));
        painter.drawLine(QPointF(10, 4), QPointF(14, 4));
        painter.drawLine(QPointF(14, 4), QPointF(14.5, 6.5));
        painter.drawRoundedRect(QRectF(6.5, 6.5, 11, 13.5), 1.5, 1.5);
        painter.drawLine(QPointF(10, 10), QPointF(10, 16.5));
        painter.drawLine(QPointF(14, 10), QPointF(14, 16.5));
        break;
    case ClientIcon::moreVert:
        for (int i = 0; i < 3; ++i)
            dot(QPointF(12, 6 + i * 6), 1.9);
        break;
    case ClientIcon::location: {
        QPainterPath pin;
        pin.moveTo(12, 21);
        pin.cubicTo(7, 15.5, 5, 12.5, 5, 9.5);
        // The arc starts at (5, 9.5), where the first curve ended, and its negative sweep goes
        // clockwise over the top to (19, 9.5). Its centre, (12, 9.5), is also that of the inner
        // circle.
        pin.arcTo(QRectF(5, 2.5, 14, 14), 180, -180);
        pin.cubicTo(19, 12.5, 17, 15.5, 12, 21);
        painter.drawPath(pin);
        painter.drawEllipse(QPointF(12, 9.5), 2.5, 2.5);
        break;
    }
    case ClientIcon::personAdd:
        painter.drawEllipse(QPointF(9.5, 8), 3.5, 3.5);
        // Half a turn from zero draws just the upper half of the ellipse, as shoulders; the box
        // may reach below the grid because its lower half is not drawn.
        painter.drawArc(QRectF(3, 14, 13, 11), 0, 180 * 16);
        painter.drawLine(QPointF(19, 7), QPointF(19, 13));
        painter.drawLine(QPointF(16, 10), QPointF(22, 10));
        break;
    case ClientIcon::refresh: {
        // Runs anticlockwise from 60 to 350 degrees and leaves a gap of 70, with the arrow head at
        // the 60-degree end.
        painter.drawArc(QRectF(4.5, 4.5, 15, 15), 60 * 16, 290 * 16);
        QPainterPath head;
        head.moveTo(15.5, 3.5);
        head.lineTo(16.3, 6.2);
        head.lineTo(13.5, 7);
        painter.drawPath(head);
        break;
    }
    case ClientIcon::wallet:
        painter.drawRoundedRect(QRectF(3.5, 6, 17, 13), 2.5, 2.5);
        painter.drawLine(QPointF(5, 6), QPointF(16, 3.5));
        // The clasp ends at x = 20.5, on the right edge of the body.
        painter.drawRoundedRect(QRectF(14, 10.5, 6.5, 4.5), 1.5, 1.5);
        break;
    case ClientIcon::payments:
        painter.drawRoundedRect(QRectF(3, 6.5, 18, 11), 2, 2);
        painter.drawEllipse(QPointF(12, 12), 2.5, 2.5);
        break;
    case ClientIcon::verified: {
        QPainterPath badge;
        // Sixteen points 22.5 degrees apart alternate between radius 9.5 and 7.5, which gives a
        // star of eight points. The first, at (21.5, 12), opens the path and the others extend it.
        for (int i = 0; i < 16; ++i) {
            const qreal angle = i * M_PI / 8;
            const qreal r = i % 2 ? 7.5 : 9.5;
            const QPointF p(12 + r * std::cos(angle), 12 + r * std::sin(angle));
            i ? badge.lineTo(p) : badge.moveTo(p);
        }
        badge.closeSubpath();
        painter.drawPath(badge);
        QPainterPath tick;
        tick.moveTo(8.5, 12.3);
        tick.lineTo(11, 14.8);
        tick.lineTo(15.8, 9.6);
        painter.drawPath(tick);
        break;
    }
    case ClientIcon::key:
        painter.drawEllipse(QPointF(7.5, 12), 3.5, 3.5);
        // The shaft starts at x = 11, where the ring of radius 3.5 around 7.5 ends.
        painter.drawLine(QPointF(11, 12), QPointF(21, 12));
        painter.drawLine(QPointF(18, 12), QPointF(18, 15.5));
        painter.drawLine(QPointF(15, 12), QPointF(15, 14.5));
        break;
    case ClientIcon::syncProblem:
        // The two arcs cover 30 to 150 and 210 to 330 degrees, leaving gaps of 60 at the right and
        // left.
        painter.drawArc(QRectF(3.5, 3.5, 17, 17), 30 * 16, 120 * 16);
        painter.drawArc(QRectF(3.5, 3.5, 17, 17), 210 * 16, 120 * 16);
        painter.drawLine(QPointF(12, 8), QPointF(12, 13));
        dot(QPointF(12, 16.3), 1.2);
        break;
    case ClientIcon::people:
        painter.drawEllipse(QPointF(9, 8.5), 3, 3);
        painter.drawArc(QRectF(3, 13, 12, 10), 0, 180 * 16);
        painter.drawEllipse(QPointF(16.5, 9), 2.4, 2.4);
        painter.drawArc(QRectF(13, 14, 8.5, 8), 0, 180 * 16);
        break;
    case ClientIcon::arrowBack:
        // The tip is at the left whatever the layout direction, so mirroring is up to the caller.
        painter.drawLine(QPointF(5, 12), QPointF(19, 12));
        painter.drawLine(QPointF(5, 12), QPointF(11, 6));
        painter.drawLine(QPointF(5, 12), QPointF(11, 18));
        break;
    case ClientIcon::expandMore:
        painter.drawLine(QPointF(6.5, 9.5), QPointF(12, 15));
        painter.drawLine(QPointF(12, 15), QPointF(17.5, 9.5));
        break;
    case ClientIcon::expandLess:
        // The expandMore chevron flipped about y = 12: 9.5 becomes 14.5 and 15 becomes 9.
        painter.drawLine(QPointF(6.5, 14.5), QPointF(12, 9));
        painter.drawLine(QPointF(12, 9), QPointF(17.5, 14.5));
        break;
    case ClientIcon::person:
        painter.drawEllipse(QPointF(12, 8), 3.8, 3.8);
        painter.drawArc(QRectF(5, 14, 14, 12), 0, 180 * 16);
        break;
    case ClientIcon::callReceived:
        painter.drawLine(QPointF(18, 6), QPointF(6, 18));
        painter.drawLine(QPointF(6, 18), QPointF(6, 10));
        painter.drawLine(QPointF(6, 18), QPointF(14, 18));
        break;
    case ClientIcon::callMade:
        // Same shaft as callReceived, with the head at the upper right end instead of the lower
        // left.
        painter.drawLine(QPointF(6, 18), QPointF(18, 6));
        painter.drawLine(QPointF(18, 6), QPointF(10, 6));
        painter.drawLine(QPointF(18, 6), QPointF(18, 14));
        break;
    }
    painter.restore();
}

QPixmap clientIconPixmap(ClientIcon icon, int size, const QColor &colour, qreal dpr)
{
    // Size is in logical pixels: 24 at a ratio of 2 allocates 48 by 48. With the ratio set before
    // the painter opens, the drawing below still works in 24 units.
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    // A new pixmap's content is undefined, so it is cleared before the strokes are blended in.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintClientIcon(painter, QRectF(0, 0, size, size), icon, colour);
    return pixmap;
}

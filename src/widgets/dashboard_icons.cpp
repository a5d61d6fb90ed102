#include "widgets/dashboard_icons.h"

#include "widgets/app_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Points on a 24-unit grid, scaled into the box.
struct Grid
{
    QRectF box;
    QPointF p(qreal x, qreal y) const
    {
        return {box.left() + x * box.width() / 24.0, box.top() + y * box.height() / 24.0};
    }
    QRectF r(qreal x, qreal y, qreal w, qreal h) const { return {p(x, y), p(x + w, y + h)}; }
    qreal s(qreal v) const { return v * box.width() / 24.0; }
};

void arrow(QPainter &painter, const Grid &g, QPointF from, QPointF to, qreal head)
{
    painter.drawLine(g.p(from.x(), from.y()), g.p(to.x(), to.y()));
    const QLineF line(from, to);
    QLineF a = QLineF(to, from);
    a.setLength(head);
    QLineF left = a;
    left.setAngle(a.angle() + 40);
    QLineF right = a;
    right.setAngle(a.angle() - 40);
    painter.drawLine(g.p(to.x(), to.y()), g.p(left.p2().x(), left.p2().y()));
    painter.drawLine(g.p(to.x(), to.y()), g.p(right.p2().x(), right.p2().y()));
    Q_UNUSED(line);
}

} // namespace

void paintDashboardIcon(QPainter &painter, const QRectF &box, DashboardIcon icon,
                        const QColor &colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const Grid g{box};
    QPen pen(colour, std::max<qreal>(1.2, g.s(2)), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (icon) {
    case DashboardIcon::menu:
        for (qreal y : {6.0, 12.0, 18.0})
            painter.drawLine(g.p(4, y), g.p(20, y));
        break;
    case DashboardIcon::sync:
    case DashboardIcon::refresh:
        painter.drawArc(g.r(4, 4, 16, 16), 30 * 16, 150 * 16);
        painter.drawArc(g.r(4, 4, 16, 16), 210 * 16, 150 * 16);
        arrow(painter, g, {17.5, 4.5}, {18.9, 8.2}, 3.5);
        arrow(painter, g, {6.5, 19.5}, {5.1, 15.8}, 3.5);
        break;
    case DashboardIcon::eye: {
        QPainterPath path(g.p(2, 12));
        path.quadTo(g.p(12, 2), g.p(22, 12));
        path.quadTo(g.p(12, 22), g.p(2, 12));
        painter.drawPath(path);
        painter.drawEllipse(g.p(12, 12), g.s(3), g.s(3));
        break;
    }
    case DashboardIcon::wallet:
        painter.drawRoundedRect(g.r(3, 6, 18, 14), g.s(2.5), g.s(2.5));
        painter.drawLine(g.p(5, 6), g.p(16, 3));
        painter.drawRoundedRect(g.r(14, 11, 7, 5), g.s(1.5), g.s(1.5));
        break;
    case DashboardIcon::chart:
        painter.drawLine(g.p(4, 20), g.p(20, 20));
        painter.drawLine(g.p(7, 17), g.p(7, 11));
        painter.drawLine(g.p(12, 17), g.p(12, 6));
        painter.drawLine(g.p(17, 17), g.p(17, 13));
        break;
    case DashboardIcon::gear:
        painter.drawEllipse(g.p(12, 12), g.s(3), g.s(3));
        for (int i = 0; i < 8; ++i) {
            QLineF spoke(g.p(12, 12), g.p(12, 3));
            spoke.setAngle(90 + i * 45);
            QLineF inner = spoke;
            inner.setLength(g.s(6));
            QLineF outer = spoke;
            outer.setLength(g.s(9));
            painter.drawLine(inner.p2(), outer.p2());
        }
        painter.drawEllipse(g.p(12, 12), g.s(6.5), g.s(6.5));
        break;
    case DashboardIcon::logout:
        painter.drawPolyline(QPolygonF{g.p(10, 4), g.p(4, 4), g.p(4, 20), g.p(10, 20)});
        arrow(painter, g, {9, 12}, {20, 12}, 4);
        break;
    case DashboardIcon::cloudOff: {
        QPainterPath path(g.p(6, 18));
        path.cubicTo(g.p(1, 18), g.p(2, 11), g.p(7, 11));
        path.cubicTo(g.p(8, 5), g.p(16, 5), g.p(17, 10));
        path.cubicTo(g.p(22, 10), g.p(23, 18), g.p(17, 18));
        path.closeSubpath();
        painter.drawPath(path);
        painter.drawLine(g.p(3, 3), g.p(21, 21));
        break;
    }
    case DashboardIcon::person:
        painter.drawEllipse(g.p(12, 8), g.s(4), g.s(4));
        painter.drawArc(g.r(4, 14, 16, 12), 0, 180 * 16);
        break;
    case DashboardIcon::personSearch:
        painter.drawEllipse(g.p(9, 8), g.s(3.5), g.s(3.5));
        painter.drawArc(g.r(2, 14, 14, 10), 0, 180 * 16);
        painter.drawEllipse(g.p(17, 15), g.s(3), g.s(3));
        painter.drawLine(g.p(19.2, 17.2), g.p(22, 20));
        break;
    case DashboardIcon::clock:
        painter.drawEllipse(g.p(12, 12), g.s(9), g.s(9));
        painter.drawPolyline(QPolygonF{g.p(12, 7), g.p(12, 12), g.p(15.5, 14)});
        break;
    case DashboardIcon::checkBadge:
        painter.drawEllipse(g.p(12, 12), g.s(9), g.s(9));
        painter.drawPolyline(QPolygonF{g.p(8, 12.5), g.p(11, 15.5), g.p(16.5, 9)});
        break;
    case DashboardIcon::arrowDownStart:
        arrow(painter, g, {18, 6}, {6, 18}, 7);
        break;
    case DashboardIcon::arrowUpEnd:
        arrow(painter, g, {6, 18}, {18, 6}, 7);
        break;
    case DashboardIcon::pdf:
        painter.drawPolyline(QPolygonF{g.p(14, 3), g.p(5, 3), g.p(5, 21), g.p(19, 21), g.p(19, 8),
                                       g.p(14, 3), g.p(14, 8), g.p(19, 8)});
        painter.drawLine(g.p(8, 13), g.p(16, 13));
        painter.drawLine(g.p(8, 17), g.p(14, 17));
        break;
    case DashboardIcon::people:
        painter.drawEllipse(g.p(9, 8), g.s(3.5), g.s(3.5));
        painter.drawArc(g.r(2, 14, 14, 10), 0, 180 * 16);
        painter.drawEllipse(g.p(17, 9), g.s(2.8), g.s(2.8));
        painter.drawArc(g.r(13, 14.5, 10, 8), 0, 180 * 16);
        break;
    case DashboardIcon::error:
        painter.drawEllipse(g.p(12, 12), g.s(9), g.s(9));
        painter.drawLine(g.p(12, 7), g.p(12, 13));
        painter.drawPoint(g.p(12, 16.5));
        break;
    case DashboardIcon::searchOff:
        painter.drawEllipse(g.p(10, 10), g.s(6), g.s(6));
        painter.drawLine(g.p(14.5, 14.5), g.p(20, 20));
        painter.drawLine(g.p(7, 7), g.p(13, 13));
        break;
    case DashboardIcon::exchange:
        arrow(painter, g, {4, 8}, {20, 8}, 4);
        arrow(painter, g, {20, 16}, {4, 16}, 4);
        break;
    case DashboardIcon::tune:
        for (qreal y : {6.0, 12.0, 18.0})
            painter.drawLine(g.p(4, y), g.p(20, y));
        painter.setBrush(colour);
        painter.drawEllipse(g.p(8, 6), g.s(1.8), g.s(1.8));
        painter.drawEllipse(g.p(15, 12), g.s(1.8), g.s(1.8));
        painter.drawEllipse(g.p(10, 18), g.s(1.8), g.s(1.8));
        break;
    case DashboardIcon::receipt:
        painter.drawPolyline(QPolygonF{g.p(5, 21), g.p(5, 3), g.p(19, 3), g.p(19, 21), g.p(16.5, 19),
                                       g.p(14, 21), g.p(12, 19), g.p(10, 21), g.p(7.5, 19), g.p(5, 21)});
        painter.drawLine(g.p(8, 8), g.p(16, 8));
        painter.drawLine(g.p(8, 12), g.p(16, 12));
        break;
    case DashboardIcon::calendar:
        painter.drawRoundedRect(g.r(3, 5, 18, 16), g.s(2), g.s(2));
        painter.drawLine(g.p(3, 10), g.p(21, 10));
        painter.drawLine(g.p(8, 3), g.p(8, 7));
        painter.drawLine(g.p(16, 3), g.p(16, 7));
        break;
    case DashboardIcon::plus:
        painter.drawLine(g.p(12, 5), g.p(12, 19));
        painter.drawLine(g.p(5, 12), g.p(19, 12));
        break;
    case DashboardIcon::minus:
        painter.drawLine(g.p(5, 12), g.p(19, 12));
        break;
    case DashboardIcon::balance:
        painter.drawLine(g.p(12, 3), g.p(12, 21));
        painter.drawLine(g.p(7, 21), g.p(17, 21));
        painter.drawLine(g.p(4, 7), g.p(20, 7));
        painter.drawArc(g.r(2, 8, 6, 6), 180 * 16, 180 * 16);
        painter.drawArc(g.r(16, 8, 6, 6), 180 * 16, 180 * 16);
        break;
    case DashboardIcon::payments:
        painter.drawRoundedRect(g.r(2, 6, 20, 12), g.s(2), g.s(2));
        painter.drawEllipse(g.p(12, 12), g.s(3), g.s(3));
        break;
    case DashboardIcon::unlock:
        painter.drawRoundedRect(g.r(5, 10, 14, 11), g.s(2), g.s(2));
        painter.drawArc(g.r(8, 3, 8, 10), 0, 180 * 16);
        painter.drawLine(g.p(16, 8), g.p(16, 6));
        break;
    case DashboardIcon::pendingActions:
        painter.drawEllipse(g.p(12, 12), g.s(9), g.s(9));
        painter.setBrush(colour);
        for (qreal x : {8.0, 12.0, 16.0})
            painter.drawEllipse(g.p(x, 12), g.s(1.2), g.s(1.2));
        break;
    case DashboardIcon::warning: {
        QPainterPath path(g.p(12, 3));
        path.lineTo(g.p(22, 20));
        path.lineTo(g.p(2, 20));
        path.closeSubpath();
        painter.drawPath(path);
        painter.drawLine(g.p(12, 9), g.p(12, 14));
        painter.drawPoint(g.p(12, 17));
        break;
    }
    case DashboardIcon::more:
        painter.setBrush(colour);
        for (qreal x : {6.0, 12.0, 18.0})
            painter.drawEllipse(g.p(x, 12), g.s(1.6), g.s(1.6));
        break;
    case DashboardIcon::home:
        paintAppIcon(painter, box, AppIcon::home, colour);
        break;
    case DashboardIcon::bell:
        paintAppIcon(painter, box, AppIcon::notifications, colour);
        break;
    }
    painter.restore();
}

QPixmap dashboardIconPixmap(DashboardIcon icon, int size, const QColor &colour,
                            qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintDashboardIcon(painter, QRectF(0, 0, size, size), icon, colour);
    return pixmap;
}

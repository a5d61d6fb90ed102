/*
 * Draws the dashboard's icons as strokes on a 24-unit grid that is scaled into whatever box the
 * caller gives. paintDashboardIcon sets up one pen and an empty brush, looks the icon up in
 * kPainters and calls the matching shape function, which turns grid points into box coordinates
 * through Grid. The shape functions rely on that pen and may change the brush, since the painter's
 * state is saved before and restored after. dashboardIconPixmap runs the same path onto a
 * transparent pixmap.
 */
#include "widgets/dashboard_icons.h"

#include "widgets/app_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Points on a 24-unit grid, scaled into the box.
struct Grid
{
    QRectF box;
    // Maps a grid point to the box. With a 48 by 48 box at (10, 10), p(12, 6) gives x = 10 + 12 *
    // 48 / 24 = 34 and y = 10 + 6 * 48 / 24 = 22.
    QPointF p(qreal x, qreal y) const
    {
        return {box.left() + x * box.width() / 24.0, box.top() + y * box.height() / 24.0};
    }
    // Takes a grid corner and size, but builds the rectangle from two mapped corners: r(4, 4, 16,
    // 16) runs from grid 4 to grid 20 both ways.
    QRectF r(qreal x, qreal y, qreal w, qreal h) const { return {p(x, y), p(x + w, y + h)}; }
    // Scales a length by the box's width alone, so radii stay circular in a box that isn't square,
    // while p stretches positions with it.
    qreal s(qreal v) const { return v * box.width() / 24.0; }
};

// Draws a shaft and an open head, with both points and the head length in grid units. The points
// must differ, as the head takes its direction from them. For {9, 12} to {20, 12} with head 4, the
// wings end near (16.9, 14.6) and (16.9, 9.4).
void arrow(QPainter &painter, const Grid &g, QPointF from, QPointF to, qreal head)
{
    painter.drawLine(g.p(from.x(), from.y()), g.p(to.x(), to.y()));
    const QLineF line(from, to);
    // Runs backwards from the tip, so that shortening and turning it keeps the tip fixed and
    // swings only the far end, 40 degrees to either side.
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

// Each shape on the 24-unit grid, with the pen already set to the colour.
void drawMenu(QPainter &painter, const Grid &g, const QColor &colour)
{
    for (qreal y : {6.0, 12.0, 18.0})
        painter.drawLine(g.p(4, y), g.p(20, y));
}

void drawSync(QPainter &painter, const Grid &g, const QColor &colour)
{
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The two
    // arcs cover 30 to 180 and 210 to 360 degrees, leaving two gaps of 30.
    painter.drawArc(g.r(4, 4, 16, 16), 30 * 16, 150 * 16);
    painter.drawArc(g.r(4, 4, 16, 16), 210 * 16, 150 * 16);
    // The arc of radius 8 about (12, 12) starts at 30 degrees, which is about (18.9, 8), so this
    // tip sits on its end. The second arrow is the same turned by half a circle; move an arc and
    // its arrow together.
    arrow(painter, g, {17.5, 4.5}, {18.9, 8.2}, 3.5);
    arrow(painter, g, {6.5, 19.5}, {5.1, 15.8}, 3.5);
}

void drawEye(QPainter &painter, const Grid &g, const QColor &colour)
{
    QPainterPath path(g.p(2, 12));
    // A quadratic curve reaches only halfway to its control point: from y = 12 towards 2 it peaks
    // at 7. The lids thus span 7 to 17 and clear the iris, which spans 9 to 15.
    path.quadTo(g.p(12, 2), g.p(22, 12));
    path.quadTo(g.p(12, 22), g.p(2, 12));
    painter.drawPath(path);
    painter.drawEllipse(g.p(12, 12), g.s(3), g.s(3));
}

void drawWallet(QPainter &painter, const Grid &g, const QColor &colour)
{
    painter.drawRoundedRect(g.r(3, 6, 18, 14), g.s(2.5), g.s(2.5));
    painter.drawLine(g.p(5, 6), g.p(16, 3));
    painter.drawRoundedRect(g.r(14, 11, 7, 5), g.s(1.5), g.s(1.5));
}

void drawChart(QPainter &painter, const Grid &g, const QColor &colour)
{
    painter.drawLine(g.p(4, 20), g.p(20, 20));
    painter.drawLine(g.p(7, 17), g.p(7, 11));
    painter.drawLine(g.p(12, 17), g.p(12, 6));
    painter.drawLine(g.p(17, 17), g.p(17, 13));
}

void drawGear(QPainter &painter, const Grid &g, const QColor &colour)
{
    painter.drawEllipse(g.p(12, 12), g.s(3), g.s(3));
    for (int i = 0; i < 8; ++i) {
        // The spoke is already in box coordinates, unlike the lines in arrow, so its lengths must
        // go through s. Each tooth runs from radius 6 to 9, crossing the ring at 6.5.
        QLineF spoke(g.p(12, 12), g.p(12, 3));
        spoke.setAngle(90 + i * 45);
        QLineF inner = spoke;
        inner.setLength(g.s(6));
        QLineF outer = spoke;
        outer.setLength(g.s(9));
        painter.drawLine(inner.p2(), outer.p2());
    }
    painter.drawEllipse(g.p(12, 12), g.s(6.5), g.s(6.5));
}

void drawLogout(QPainter &painter, const Grid &g, const QColor &colour)
{
    painter.drawPolyline(QPolygonF{g.p(10, 4), g.p(4, 4), g.p(4, 20), g.p(10, 20)});
    arrow(painter, g, {9, 12}, {20, 12}, 4);
}

void drawCloudOff(QPainter &painter, const Grid &g, const QColor &colour)
{
    QPainterPath path(g.p(6, 18));
    path.cubicTo(g.p(1, 18), g.p(2, 11), g.p(7, 11));
    path.cubicTo(g.p(8, 5), g.p(16, 5), g.p(17, 10));
    path.cubicTo(g.p(22, 10), g.p(23, 18), g.p(17, 18));
    path.closeSubpath();
    painter.drawPath(path);
    painter.drawLine(g.p(3, 3), g.p(21, 21));
}

void drawPerson(QPainter &painter, const Grid &g, const QColor &colour)
{
    painter.drawEllipse(g.p(12, 8), g.s(4), g.s(4));
    // A span of 180 degrees from 0 draws the upper half of the ellipse: from (20, 20) over (12,
    // 14) to (4, 20), for the shoulders.
    painter.drawArc(g.r(4, 14, 16, 12), 0, 180 * 16);
}

void drawPersonSearch(QPainter &painter, const Grid &g, const QColor &colour)
{
    painter.drawEllipse(g.p(9, 8), g.s(3.5), g.s(3.5));
    painter.drawArc(g.r(2, 14, 14, 10), 0, 180 * 16);
    painter.drawEllipse(g.p(17, 15), g.s(3), g.s(3));
    // The handle starts just off the lens: at 45 degrees a radius of 3 about (17, 15) reaches
    // about (19.1, 17.1).
    painter.drawLine(g.p(19.2, 17.2), g.p(22, 20));
}

void drawClock(QPainter &painter, const Grid &g, const QColor &colour)
{
    painter.drawEllipse(g.p(12, 12), g.s(9), g.s(9));
    painter.drawPolyline(QPolygonF{g.p(12, 7), g.p(12, 12), g.p(15.5, 14)});
}

void drawCheckBadge(QPainter &painter, const Grid &g, const QColor &colour)
{
    painter.drawEllipse(g.p(12, 12), g.s(9), g.s(9));
    painter.drawPolyline(QPolygonF{g.p(8, 12.5), g.p(11, 15.5), g.p(16.5, 9)});
}

void drawArrowDownStart(QPainter &painter, const Grid &g, const QColor &colour)
{
    // The direction is fixed in the coordinates: it points south-west whatever the layout
    // direction.
    arrow(painter, g, {18, 6}, {6, 18}, 7);
}

void drawArrowUpEnd(QPainter &painter, const Grid &g, const QColor &colour)
{
    arrow(painter, g, {6, 18}, {18, 6}, 7);
}

void drawPdf(QPainter &painter, const Grid &g, const QColor &colour)
{
    // One stroke draws the page and then its folded corner: after closing the outline at (14, 3),
    // it goes down to (14, 8) and across to (19, 8).
    painter.drawPolyline(QPolygonF{g.p(14, 3), g.p(5, 3), g.p(5, 21), g.p(19, 21), g.p(19, 8),
                                   g.p(14, 3), g.p(14, 8), g.p(19, 8)});
    painter.drawLine(g.p(8, 13), g.p(16, 13));
    painter.drawLine(g.p(8, 17), g.p(14, 17));
}

void drawPeople(QPainter &painter, const Grid &g, const QColor &colour)
{
    painter.drawEllipse(g.p(9, 8), g.s(3.5), g.s(3.5));
    painter.drawArc(g.r(2, 14, 14, 10), 0, 180 * 16);
    painter.drawEllipse(g.p(17, 9), g.s(2.8), g.s(2.8));
    painter.drawArc(g.r(13, 14.5, 10, 8), 0, 180 * 16);
}

void drawError(QPainter &painter, const Grid &g, const QColor &colour)
{
    painter.drawEllipse(g.p(12, 12), g.s(9), g.s(9));
    painter.drawLine(g.p(12, 7), g.p(12, 13));
    // A single point shows as a round dot as wide as the pen, thanks to the round cap set in
    // paintDashboardIcon.
    painter.drawPoint(g.p(12, 16.5));
}

void drawSearchOff(QPainter &painter, const Grid &g, const QColor &colour)
{
    painter.drawEllipse(g.p(10, 10), g.s(6), g.s(6));
    painter.drawLine(g.p(14.5, 14.5), g.p(20, 20));
    painter.drawLine(g.p(7, 7), g.p(13, 13));
}

void drawExchange(QPainter &painter, const Grid &g, const QColor &colour)
{
    arrow(painter, g, {4, 8}, {20, 8}, 4);
    arrow(painter, g, {20, 16}, {4, 16}, 4);
}

void drawTune(QPainter &painter, const Grid &g, const QColor &colour)
{
    for (qreal y : {6.0, 12.0, 18.0})
        painter.drawLine(g.p(4, y), g.p(20, y));
    // The knobs are filled so the lines don't show through them. The brush stays set on return;
    // paintDashboardIcon's restore undoes it.
    painter.setBrush(colour);
    painter.drawEllipse(g.p(8, 6), g.s(1.8), g.s(1.8));
    painter.drawEllipse(g.p(15, 12), g.s(1.8), g.s(1.8));
    painter.drawEllipse(g.p(10, 18), g.s(1.8), g.s(1.8));
}

void drawReceipt(QPainter &painter, const Grid &g, const QColor &colour)
{
    // The bottom edge zigzags between y = 21 and y = 19 on its way back to the starting corner.
    painter.drawPolyline(QPolygonF{g.p(5, 21), g.p(5, 3), g.p(19, 3), g.p(19, 21), g.p(16.5, 19),
                                   g.p(14, 21), g.p(12, 19), g.p(10, 21), g.p(7.5, 19), g.p(5, 21)});
    painter.drawLine(g.p(8, 8), g.p(16, 8));
    painter.drawLine(g.p(8, 12), g.p(16, 12));
}

void drawCalendar(QPainter &painter, const Grid &g, const QColor &colour)
{
    painter.drawRoundedRect(g.r(3, 5, 18, 16), g.s(2), g.s(2));
    painter.drawLine(g.p(3, 10), g.p(21, 10));
    painter.drawLine(g.p(8, 3), g.p(8, 7));
    painter.drawLine(g.p(16, 3), g.p(16, 7));
}

void drawPlus(QPainter &painter, const Grid &g, const QColor &colour)
{
    painter.drawLine(g.p(12, 5), g.p(12, 19));
    painter.drawLine(g.p(5, 12), g.p(19, 12));
}

void drawMinus(QPainter &painter, const Grid &g, const QColor &colour)
{
    painter.drawLine(g.p(5, 12), g.p(19, 12));
}

void drawBalance(QPainter &painter, const Grid &g, const QColor &colour)
{
    painter.drawLine(g.p(12, 3), g.p(12, 21));
    painter.drawLine(g.p(7, 21), g.p(17, 21));
    painter.drawLine(g.p(4, 7), g.p(20, 7));
    // Starting at 180 degrees gives the lower half of the circle, so each pan hangs as a bowl: the
    // left one from (2, 11) through (5, 14) to (8, 11).
    painter.drawArc(g.r(2, 8, 6, 6), 180 * 16, 180 * 16);
    painter.drawArc(g.r(16, 8, 6, 6), 180 * 16, 180 * 16);
}

void drawPayments(QPainter &painter, const Grid &g, const QColor &colour)
{
    painter.drawRoundedRect(g.r(2, 6, 20, 12), g.s(2), g.s(2));
    painter.drawEllipse(g.p(12, 12), g.s(3), g.s(3));
}

void drawUnlock(QPainter &painter, const Grid &g, const QColor &colour)
{
    painter.drawRoundedRect(g.r(5, 10, 14, 11), g.s(2), g.s(2));
    painter.drawArc(g.r(8, 3, 8, 10), 0, 180 * 16);
    painter.drawLine(g.p(16, 8), g.p(16, 6));
}

void drawPendingActions(QPainter &painter, const Grid &g, const QColor &colour)
{
    painter.drawEllipse(g.p(12, 12), g.s(9), g.s(9));
    painter.setBrush(colour);
    for (qreal x : {8.0, 12.0, 16.0})
        painter.drawEllipse(g.p(x, 12), g.s(1.2), g.s(1.2));
}

void drawWarning(QPainter &painter, const Grid &g, const QColor &colour)
{
    QPainterPath path(g.p(12, 3));
    path.lineTo(g.p(22, 20));
    path.lineTo(g.p(2, 20));
    path.closeSubpath();
    painter.drawPath(path);
    painter.drawLine(g.p(12, 9), g.p(12, 14));
    painter.drawPoint(g.p(12, 17));
}

void drawMore(QPainter &painter, const Grid &g, const QColor &colour)
{
    painter.setBrush(colour);
    // The pen adds to a filled dot: with a stroke of 2 units a radius of 1.6 looks like 2.6, which
    // still leaves 0.8 between dots 6 apart.
    for (qreal x : {6.0, 12.0, 18.0})
        painter.drawEllipse(g.p(x, 12), g.s(1.6), g.s(1.6));
}

void drawHome(QPainter &painter, const Grid &g, const QColor &colour)
{
    // Handed to the shared icon set with the raw box rather than grid points. Such painters are
    // why the common signature carries a colour as well as the pen.
    paintAppIcon(painter, g.box, AppIcon::home, colour);
}

void drawBell(QPainter &painter, const Grid &g, const QColor &colour)
{
    paintAppIcon(painter, g.box, AppIcon::notifications, colour);
}

using ShapePainter = void (*)(QPainter &, const Grid &, const QColor &);
// Ties each icon to its painter; sync and refresh share one. A new DashboardIcon value needs a row
// here, or paintDashboardIcon finds no match and draws nothing, without any error.
const std::pair<DashboardIcon, ShapePainter> kPainters[] = {
    {DashboardIcon::menu, drawMenu},
    {DashboardIcon::sync, drawSync},
    {DashboardIcon::refresh, drawSync},
    {DashboardIcon::eye, drawEye},
    {DashboardIcon::wallet, drawWallet},
    {DashboardIcon::chart, drawChart},
    {DashboardIcon::gear, drawGear},
    {DashboardIcon::logout, drawLogout},
    {DashboardIcon::cloudOff, drawCloudOff},
    {DashboardIcon::person, drawPerson},
    {DashboardIcon::personSearch, drawPersonSearch},
    {DashboardIcon::clock, drawClock},
    {DashboardIcon::checkBadge, drawCheckBadge},
    {DashboardIcon::arrowDownStart, drawArrowDownStart},
    {DashboardIcon::arrowUpEnd, drawArrowUpEnd},
    {DashboardIcon::pdf, drawPdf},
    {DashboardIcon::people, drawPeople},
    {DashboardIcon::error, drawError},
    {DashboardIcon::searchOff, drawSearchOff},
    {DashboardIcon::exchange, drawExchange},
    {DashboardIcon::tune, drawTune},
    {DashboardIcon::receipt, drawReceipt},
    {DashboardIcon::calendar, drawCalendar},
    {DashboardIcon::plus, drawPlus},
    {DashboardIcon::minus, drawMinus},
    {DashboardIcon::balance, drawBalance},
    {DashboardIcon::payments, drawPayments},
    {DashboardIcon::unlock, drawUnlock},
    {DashboardIcon::pendingActions, drawPendingActions},
    {DashboardIcon::warning, drawWarning},
    {DashboardIcon::more, drawMore},
    {DashboardIcon::home, drawHome},
    {DashboardIcon::bell, drawBell},
};

} // namespace

void paintDashboardIcon(QPainter &painter, const QRectF &box, DashboardIcon icon,
                        const QColor &colour)
{
    // Pen, brush and antialiasing are changed below, and some painters change the brush again; the
    // caller gets its own settings back at restore.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const Grid g{box};
    // The stroke is a twelfth of the box's width but never under 1.2, so small icons don't fade: a
    // box of 24 gives 2, while one of 12 would give 1 and is raised to 1.2.
    QPen pen(colour, std::max<qreal>(1.2, g.s(2)), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const auto &[shape, paint] : kPainters) {
        if (shape == icon) {
            paint(painter, g, colour);
            break;
        }
    }
    painter.restore();
}

QPixmap dashboardIconPixmap(DashboardIcon icon, int size, const QColor &colour,
                            qreal devicePixelRatio)
{
    // Size is in logical pixels: 20 at a ratio of 2 makes a 40 by 40 pixmap.
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    // Set before the painter opens, so that it draws in logical units and the box below stays size
    // by size.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap's contents are undefined until filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintDashboardIcon(painter, QRectF(0, 0, size, size), icon, colour);
    return pixmap;
}

/*
 * Turns an icon name into a pixmap of the wanted size, colour and pixel ratio. pixmap() first asks
 * sharedPixmap(), which passes some icons on to the application's other sets, and draws the rest
 * itself through paintShape() on a scaled, transparent pixmap. An icon therefore needs a case in
 * one of the two switches: with none it comes out fully transparent, without any error.
 */
#include "admin/widgets/system_icons.h"

#include "widgets/app_icons.h"
#include "widgets/client_icons.h"
#include "widgets/dashboard_icons.h"

#include <QPainter>
#include <QPainterPath>

#include <optional>

namespace admin::systemicons {

namespace {

// The icons this set shares with the application's other sets.
std::optional<QPixmap> sharedPixmap(Icon icon, int size, const QColor &colour, qreal dpr)
{
    switch (icon) {
    case Icon::people:
        return dashboardIconPixmap(DashboardIcon::people, size, colour, dpr);
    case Icon::schedule:
        return dashboardIconPixmap(DashboardIcon::clock, size, colour, dpr);
    case Icon::backup:
        return appIconPixmap(AppIcon::cloudUpload, size, colour, dpr);
    case Icon::restore:
        return appIconPixmap(AppIcon::restart, size, colour, dpr);
    case Icon::bell:
        return appIconPixmap(AppIcon::notifications, size, colour, dpr);
    case Icon::shield:
        return appIconPixmap(AppIcon::shield, size, colour, dpr);
    case Icon::gear:
        return dashboardIconPixmap(DashboardIcon::gear, size, colour, dpr);
    case Icon::eye:
        return dashboardIconPixmap(DashboardIcon::eye, size, colour, dpr);
    default:
        // No value means that the icon is not shared and has to be drawn here.
        return std::nullopt;
    }
}

// The console's own shapes on the 24-unit grid, with the pen already set to the colour.
void paintShape(QPainter &p, Icon icon, const QColor &colour)
{
    // The painter arrives without a brush, so shapes are outlines unless a case sets one. Cases
    // change pen and brush without restoring them, because the painter serves a single icon.
    switch (icon) {
    case Icon::chip:
        p.drawRoundedRect(QRectF(6, 6, 12, 12), 2, 2);
        p.drawRect(QRectF(9.5, 9.5, 5, 5));
        // One list serves all four sides, as x for the upper and lower pins and as y for the left
        // and right ones, since 9, 12 and 15 lie evenly around the centre 12.
        for (qreal x : {9.0, 12.0, 15.0}) {
            p.drawLine(QPointF(x, 2.5), QPointF(x, 5.5));
            p.drawLine(QPointF(x, 18.5), QPointF(x, 21.5));
            p.drawLine(QPointF(2.5, x), QPointF(5.5, x));
            p.drawLine(QPointF(18.5, x), QPointF(21.5, x));
        }
        break;
    case Icon::memoryCard:
        p.drawRoundedRect(QRectF(3, 7, 18, 10), 1.5, 1.5);
        for (qreal x : {7.0, 11.0, 15.0})
            p.drawRect(QRectF(x - 1, 9.5, 2.5, 4));
        for (qreal x : {5.0, 9.0, 13.0, 17.0})
            p.drawLine(QPointF(x, 17), QPointF(x, 20));
        break;
    case Icon::storage:
        // Each drive is 4.5 high, so they cover 3.5 to 8, 10 to 14.5 and 16.5 to 21 with gaps of
        // 2. The point sits at half height, and the round pen makes it a visible dot.
        for (qreal y : {3.5, 10.0, 16.5}) {
            p.drawRoundedRect(QRectF(3, y, 18, 4.5), 1, 1);
            p.drawPoint(QPointF(6.5, y + 2.25));
        }
        break;
    case Icon::link:
        // The links span 2.5 to 12.5 and 11.5 to 21.5, overlapping by one unit. The radius is half
        // the height of 7, which rounds the ends fully.
        p.drawRoundedRect(QRectF(2.5, 8.5, 10, 7), 3.5, 3.5);
        p.drawRoundedRect(QRectF(11.5, 8.5, 10, 7), 3.5, 3.5);
        break;
    case Icon::speed: {
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock, so
        // this is the upper half. The circle's centre is (12, 14), where the needle starts.
        p.drawArc(QRectF(3, 5, 18, 18), 0, 180 * 16);
        p.drawLine(QPointF(12, 14), QPointF(16.5, 9));
        p.setBrush(colour);
        p.drawEllipse(QPointF(12, 14), 1.2, 1.2);
        break;
    }
    case Icon::bolt: {
        QPainterPath path;
        path.moveTo(13.5, 2);
        path.lineTo(5, 13.5);
        path.lineTo(11.5, 13.5);
        path.lineTo(10.5, 22);
        path.lineTo(19, 10.5);
        path.lineTo(12.5, 10.5);
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case Icon::monitorHeart: {
        p.drawRoundedRect(QRectF(2.5, 4.5, 19, 15), 2, 2);
        QPainterPath pulse;
        pulse.moveTo(5, 12);
        pulse.lineTo(9, 12);
        pulse.lineTo(10.5, 8.5);
        pulse.lineTo(13, 15.5);
        pulse.lineTo(14.5, 12);
        pulse.lineTo(19, 12);
        p.drawPath(pulse);
        break;
    }
    case Icon::hourglass: {
        p.drawLine(QPointF(6, 3), QPointF(18, 3));
        p.drawLine(QPointF(6, 21), QPointF(18, 21));
        QPainterPath glass;
        glass.moveTo(7, 3);
        glass.lineTo(7, 7);
        glass.lineTo(12, 12);
        glass.lineTo(7, 17);
        glass.lineTo(7, 21);
        // Starts a second outline, so that no line joins the left wall to the right one.
        glass.moveTo(17, 3);
        glass.lineTo(17, 7);
        glass.lineTo(12, 12);
        glass.lineTo(17, 17);
        glass.lineTo(17, 21);
        p.drawPath(glass);
        break;
    }
    case Icon::download:
        p.drawLine(QPointF(12, 3.5), QPointF(12, 15));
        p.drawLine(QPointF(7, 10.5), QPointF(12, 15.5));
        p.drawLine(QPointF(17, 10.5), QPointF(12, 15.5));
        p.drawLine(QPointF(5, 20), QPointF(19, 20));
        break;
    case Icon::computer:
        p.drawRoundedRect(QRectF(3, 4, 18, 12), 1.5, 1.5);
        p.drawLine(QPointF(12, 16), QPointF(12, 19.5));
        p.drawLine(QPointF(8, 20), QPointF(16, 20));
        break;
    case Icon::eyeOff: {
        QPainterPath eye;
        eye.moveTo(2.5, 12);
        // The control point is not reached: the curve peaks halfway to it, at y = 7 here and y =
        // 17 below.
        eye.quadTo(12, 2, 21.5, 12);
        eye.quadTo(12, 22, 2.5, 12);
        p.drawPath(eye);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        p.drawLine(QPointF(4, 4), QPointF(20, 20));
        break;
    }
    case Icon::errorCircle:
        p.setBrush(colour);
        // Without a pen the disc keeps its radius of 10. The bar and dot after it are white
        // whatever the colour asked for.
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(12, 12), 10, 10);
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12, 7), QPointF(12, 13));
        p.drawPoint(QPointF(12, 16.5));
        break;
    case Icon::play: {
        QPainterPath tri;
        tri.moveTo(8, 5);
        tri.lineTo(19, 12);
        tri.lineTo(8, 19);
        tri.closeSubpath();
        // The pen stays on, so its round joins soften the triangle's corners.
        p.setBrush(colour);
        p.drawPath(tri);
        break;
    }
    case Icon::pause:
        p.setBrush(colour);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(6.5, 5, 4, 14), 1, 1);
        p.drawRoundedRect(QRectF(13.5, 5, 4, 14), 1, 1);
        break;
    default:
        break;
    }
}

} // namespace

QPixmap pixmap(Icon icon, int size, const QColor &colour, qreal dpr)
{
    if (std::optional<QPixmap> shared = sharedPixmap(icon, size, colour, dpr))
        return *shared;
    // The pixmap holds device pixels while the painter works in logical ones: size 20 at ratio 2
    // gives 40 by 40 pixels, and the scale is still 20/24. The pen of 2 units thus comes out about
    // 1.7 logical pixels wide.
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    QPen pen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    paintShape(p, icon, colour);
    return pm;
}

} // namespace admin::systemicons

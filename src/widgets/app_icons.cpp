/*
 * Paints the application's line icons as vector strokes. paintAppIcon maps a 24-unit grid onto the
 * centre of the caller's box, sets a round pen and no brush, then finds the icon in kPainters and
 * calls its draw function, which works in grid units. Draw functions may leave pen and brush
 * changed, because that call is wrapped in save and restore. appIconPixmap runs the same painting
 * into a transparent pixmap. A new icon needs an enum value, a draw function and a row in
 * kPainters.
 */
#include "widgets/app_icons.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <initializer_list>

namespace {

// Joins the points with straight lines and leaves the last unconnected to the first, so the shared
// pen gives both ends round caps. The list must hold at least one point, since the path starts
// there.
QPainterPath openPath(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.moveTo(*points.begin());
    for (auto it = points.begin() + 1; it != points.end(); ++it)
        path.lineTo(*it);
    return path;
}

QPainterPath closedPath(std::initializer_list<QPointF> points)
{
    QPainterPath path = openPath(points);
    path.closeSubpath();
    return path;
}

// The round outline several icons share.
const QRectF kCircle(3, 3, 18, 18);

// Each shape on the 24-unit grid, with the pen already set to the colour; a painter shared
// by related icons tells them apart by icon.
void drawCheckCircle(QPainter &painter, AppIcon icon, const QColor &colour)
{
    painter.drawEllipse(kCircle);
    const QPainterPath tick = openPath({{8, 12.3}, {10.8, 15}, {16.2, 9.4}});
    painter.drawPath(tick);
}

void drawInfo(QPainter &painter, AppIcon icon, const QColor &colour)
{
    painter.drawEllipse(kCircle);
    painter.drawLine(QPointF(12, 11), QPointF(12, 16.5));
    // The strokes are done, so the pen goes off and the brush takes the colour. Otherwise the dot
    // would be a small ring, and the pen would widen its radius of 1.25 by 1 unit.
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QPointF(12, 7.8), 1.25, 1.25);
}

void drawWarning(QPainter &painter, AppIcon icon, const QColor &colour)
{
    const QPainterPath triangle = closedPath({{12, 3.5}, {21.5, 20}, {2.5, 20}});
    painter.drawPath(triangle);
    painter.drawLine(QPointF(12, 9.5), QPointF(12, 14));
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QPointF(12, 17), 1.2, 1.2);
}

void drawError(QPainter &painter, AppIcon icon, const QColor &colour)
{
    painter.drawEllipse(kCircle);
    painter.drawLine(QPointF(12, 7.5), QPointF(12, 13));
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QPointF(12, 16.3), 1.2, 1.2);
}

void drawArrowForward(QPainter &painter, AppIcon icon, const QColor &colour)
{
    painter.drawLine(QPointF(4.5, 12), QPointF(19, 12));
    const QPainterPath head = openPath({{13, 6}, {19, 12}, {13, 18}});
    painter.drawPath(head);
}

void drawSearch(QPainter &painter, AppIcon icon, const QColor &colour)
{
    painter.drawEllipse(QRectF(4, 4, 12, 12));
    painter.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
}

// Serves both drop arrows: arrowDropDown gets its tip at y 15 below a base at y 10, any other icon
// a tip at y 9 above a base at y 14. The triangle is filled without a pen, so its size is exactly
// that of its points.
void drawDropArrow(QPainter &painter, AppIcon icon, const QColor &colour)
{
    const QPainterPath tri = icon == AppIcon::arrowDropDown
                                 ? closedPath({{7, 10}, {17, 10}, {12, 15}})
                                 : closedPath({{7, 14}, {17, 14}, {12, 9}});
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(tri);
}

void drawChevron(QPainter &painter, AppIcon icon, const QColor &colour)
{
    // Mirrors the x values around 12: with dir 1 the points are (9, 6), (15, 12), (9, 18), with
    // dir -1 they are (15, 6), (9, 12), (15, 18). Any icon but chevronRight points left.
    const qreal dir = icon == AppIcon::chevronRight ? 1 : -1;
    painter.drawPath(openPath({{12 - 3 * dir, 6}, {12 + 3 * dir, 12}, {12 - 3 * dir, 18}}));
}

// Draws the page, its heading line and two binding rings for four icons, then picks the marks
// inside by icon. The page comes first because it needs the pen and an empty brush, while the
// square marks need the opposite.
void drawCalendarPage(QPainter &painter, AppIcon icon, const QColor &colour)
{
    painter.drawRoundedRect(QRectF(4, 5, 16, 15), 2, 2);
    painter.drawLine(QPointF(4, 9.5), QPointF(20, 9.5));
    painter.drawLine(QPointF(8, 3), QPointF(8, 6.5));
    painter.drawLine(QPointF(16, 3), QPointF(16, 6.5));
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    if (icon == AppIcon::today) {
        painter.drawRect(QRectF(13, 13, 4, 4));
    } else if (icon == AppIcon::dateRange) {
        for (int i = 0; i < 3; ++i)
            painter.drawRect(QRectF(7 + i * 4, 13, 2.4, 2.4));
    } else if (icon == AppIcon::calendarMonth) {
        for (int r = 0; r < 2; ++r)
            for (int i = 0; i < 3; ++i)
                painter.drawRect(QRectF(7 + i * 4, 12 + r * 4, 2.2, 2.2));
    } else {
        // Reached for eventRepeat. It undoes the fill setup above and takes a thinner pen for the
        // small arc. drawArc counts in sixteenths of a degree, counter-clockwise from three
        // o'clock, so this arc runs from 30 to 310 degrees and leaves 80 open on the right.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(QRectF(8.5, 11.5, 7, 7), 30 * 16, 280 * 16);
    }
}

void drawCalendarToday(QPainter &painter, AppIcon icon, const QColor &colour)
{
    painter.drawRoundedRect(QRectF(4, 5, 16, 15), 2, 2);
    painter.drawLine(QPointF(8, 3), QPointF(8, 6.5));
    painter.drawLine(QPointF(16, 3), QPointF(16, 6.5));
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    painter.drawRect(QRectF(4, 5, 16, 4.5));
}

void drawHistory(QPainter &painter, AppIcon icon, const QColor &colour)
{
    // A negative span runs clockwise: from 200 degrees, just below nine o'clock, over the top and
    // round to 240 degrees. The 40 degrees left open are at the lower left, beneath the arrowhead.
    painter.drawArc(QRectF(4, 4, 16, 16), 200 * 16, -320 * 16);
    painter.drawLine(QPointF(12, 8), QPointF(12, 12));
    painter.drawLine(QPointF(12, 12), QPointF(15, 14));
    painter.drawLine(QPointF(3, 9), QPointF(4.6, 12.5));
    painter.drawLine(QPointF(4.6, 12.5), QPointF(7.6, 10.6));
}

void drawFilterOff(QPainter &painter, AppIcon icon, const QColor &colour)
{
    const QPainterPath funnel =
        closedPath({{4, 5}, {20, 5}, {14, 12.5}, {14, 19}, {10, 17}, {10, 12.5}});
    painter.drawPath(funnel);
    painter.drawLine(QPointF(3, 3), QPointF(21, 21));
}

void drawHome(QPainter &painter, AppIcon icon, const QColor &colour)
{
    const QPainterPath house = openPath({{4, 11}, {12, 4}, {20, 11}});
    painter.drawPath(house);
    painter.drawRoundedRect(QRectF(6.5, 10, 11, 10), 1.5, 1.5);
}

void drawGroup(QPainter &painter, AppIcon icon, const QColor &colour)
{
    painter.drawEllipse(QPointF(9, 8.5), 3, 3);
    // Both shoulder arcs are upper halves of ellipses centred at y 18, so the two figures stand on
    // one line.
    painter.drawArc(QRectF(3, 13, 12, 10), 0, 180 * 16);
    painter.drawEllipse(QPointF(16.5, 9), 2.4, 2.4);
    painter.drawArc(QRectF(13, 14, 8.5, 8), 0, 180 * 16);
}

void drawAdd(QPainter &painter, AppIcon icon, const QColor &colour)
{
    painter.drawLine(QPointF(12, 5), QPointF(12, 19));
    painter.drawLine(QPointF(5, 12), QPointF(19, 12));
}

void drawSwapHoriz(QPainter &painter, AppIcon icon, const QColor &colour)
{
    painter.drawLine(QPointF(5, 8.5), QPointF(18, 8.5));
    painter.drawLine(QPointF(15, 5.5), QPointF(18, 8.5));
    painter.drawLine(QPointF(15, 11.5), QPointF(18, 8.5));
    painter.drawLine(QPointF(6, 15.5), QPointF(19, 15.5));
    painter.drawLine(QPointF(9, 12.5), QPointF(6, 15.5));
    painter.drawLine(QPointF(9, 18.5), QPointF(6, 15.5));
}

void drawMoreHoriz(QPainter &painter, AppIcon icon, const QColor &colour)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    for (int i = 0; i < 3; ++i)
        painter.drawEllipse(QPointF(6 + i * 6, 12), 1.9, 1.9);
}

void drawAccountCircle(QPainter &painter, AppIcon icon, const QColor &colour)
{
    painter.drawEllipse(kCircle);
    painter.drawEllipse(QPointF(12, 10), 3, 3);
    painter.drawArc(QRectF(6.5, 14.5, 11, 8), 30 * 16, 120 * 16);
}

void drawSyncLock(QPainter &painter, AppIcon icon, const QColor &colour)
{
    // Runs from 60 to 260 degrees, over the top and down the left side, which leaves the lower
    // right free for the padlock.
    painter.drawArc(QRectF(4, 4, 14, 14), 60 * 16, 200 * 16);
    painter.drawLine(QPointF(4.5, 12), QPointF(3, 9.5));
    painter.drawRoundedRect(QRectF(13, 14, 8, 6), 1, 1);
    painter.drawArc(QRectF(15, 11, 4, 6), 0, 180 * 16);
}

void drawCloudUpload(QPainter &painter, AppIcon icon, const QColor &colour)
{
    // The outline is one path of three arcs. Unlike drawArc, arcTo takes degrees, and it first
    // draws a line from the current point to the start of its arc. The left lobe goes clockwise
    // from (7, 18) up to (7, 10), the middle one from (6, 10) over the top, the right one from
    // (18, 10) down to (18, 18). Closing the path then gives the flat base.
    QPainterPath cloud;
    cloud.moveTo(7, 18);
    cloud.arcTo(QRectF(2.5, 10, 9, 8), 270, -180);
    cloud.arcTo(QRectF(6, 5, 11, 10), 180, -160);
    cloud.arcTo(QRectF(14, 10, 8, 8), 90, -180);
    cloud.closeSubpath();
    painter.drawPath(cloud);
    painter.drawLine(QPointF(12, 16), QPointF(12, 11));
    painter.drawLine(QPointF(10, 13), QPointF(12, 11));
    painter.drawLine(QPointF(14, 13), QPointF(12, 11));
}

void drawArchive(QPainter &painter, AppIcon icon, const QColor &colour)
{
    painter.drawRoundedRect(QRectF(4, 5, 16, 4), 1, 1);
    painter.drawRoundedRect(QRectF(5, 9, 14, 11), 1, 1);
    painter.drawLine(QPointF(10, 13), QPointF(14, 13));
}

void drawLock(QPainter &painter, AppIcon icon, const QColor &colour)
{
    painter.drawRoundedRect(QRectF(6, 11, 12, 9), 2, 2);
    // The arc ends at y 10, one unit above the body, and the two short lines bridge that unit.
    painter.drawArc(QRectF(8, 5, 8, 10), 0, 180 * 16);
    painter.drawLine(QPointF(8, 10), QPointF(8, 11));
    painter.drawLine(QPointF(16, 10), QPointF(16, 11));
}

void drawLanguage(QPainter &painter, AppIcon icon, const QColor &colour)
{
    painter.drawEllipse(kCircle);
    painter.drawEllipse(QRectF(8.5, 3, 7, 18));
    painter.drawLine(QPointF(3, 12), QPointF(21, 12));
}

void drawDarkMode(QPainter &painter, AppIcon icon, const QColor &colour)
{
    QPainterPath moon;
    moon.addEllipse(QRectF(4, 4, 16, 16));
    QPainterPath bite;
    bite.addEllipse(QRectF(9, 1.5, 14, 14));
    // Strokes the outline of the first circle less the second, a crescent open to the upper right.
    // Drawing both circles would leave the cut-away part visible.
    painter.drawPath(moon.subtracted(bite));
}

void drawLightMode(QPainter &painter, AppIcon icon, const QColor &colour)
{
    painter.drawEllipse(QPointF(12, 12), 4, 4);
    for (int i = 0; i < 8; ++i) {
        // Eight rays 45 degrees apart, each from radius 7 to 9.5 around (12, 12). For i = 1 that
        // is from about (16.95, 16.95) to (18.72, 18.72).
        const qreal a = i * M_PI / 4;
        painter.drawLine(QPointF(12 + 7 * std::cos(a), 12 + 7 * std::sin(a)),
                         QPointF(12 + 9.5 * std::cos(a), 12 + 9.5 * std::sin(a)));
    }
}

void drawNotifications(QPainter &painter, AppIcon icon, const QColor &colour)
{
    QPainterPath bell = openPath({{5, 17}, {19, 17}, {17, 14.5}, {17, 10.5}});
    // The arc starts at angle 0 of its rectangle, which is (17, 10.5), the point the path has just
    // reached, so arcTo adds no extra line. It passes over the top to (7, 10.5). Moving the
    // rectangle means moving the sides too.
    bell.arcTo(QRectF(7, 4.5, 10, 12), 0, 180);
    bell.lineTo(7, 14.5);
    bell.closeSubpath();
    painter.drawPath(bell);
    painter.drawLine(QPointF(10.5, 20), QPointF(13.5, 20));
}

void drawSupportAgent(QPainter &painter, AppIcon icon, const QColor &colour)
{
    painter.drawArc(QRectF(4, 4, 16, 16), 0, 180 * 16);
    painter.drawRoundedRect(QRectF(3.5, 11, 3.5, 6), 1, 1);
    painter.drawRoundedRect(QRectF(17, 11, 3.5, 6), 1, 1);
    painter.drawArc(QRectF(8, 12, 11, 9), 270 * 16, -90 * 16);
}

void drawPhone(QPainter &painter, AppIcon icon, const QColor &colour)
{
    QPainterPath handset = openPath({{6, 4}, {9.5, 4}, {10.5, 8.5}, {8.5, 10}});
    handset.cubicTo(9.5, 12.5, 11.5, 14.5, 14, 15.5);
    handset.lineTo(15.5, 13.5);
    handset.lineTo(20, 14.5);
    handset.lineTo(20, 18);
    // The last curve ends on the starting point (6, 4), which closes the outline without
    // closeSubpath; the two points have to stay equal.
    handset.cubicTo(11, 19, 5, 13, 6, 4);
    painter.drawPath(handset);
}

void drawChat(QPainter &painter, AppIcon icon, const QColor &colour)
{
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(4, 4, 16, 12), 3, 3);
    painter.drawPath(bubble);
    painter.drawLine(QPointF(8, 16), QPointF(6, 20));
    painter.drawLine(QPointF(6, 20), QPointF(11, 16));
}

void drawSend(QPainter &painter, AppIcon icon, const QColor &colour)
{
    const QPainterPath plane = closedPath({{3, 4.5}, {21, 12}, {3, 19.5}, {5.5, 12}});
    painter.drawPath(plane);
    painter.drawLine(QPointF(5.5, 12), QPointF(12, 12));
}

void drawMail(QPainter &painter, AppIcon icon, const QColor &colour)
{
    painter.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
    painter.drawLine(QPointF(3.5, 6), QPointF(12, 13));
    painter.drawLine(QPointF(12, 13), QPointF(20.5, 6));
}

void drawOpenInNew(QPainter &painter, AppIcon icon, const QColor &colour)
{
    painter.drawRoundedRect(QRectF(4, 6, 14, 14), 2, 2);
    painter.drawLine(QPointF(11, 13), QPointF(20, 4));
    painter.drawLine(QPointF(14, 4), QPointF(20, 4));
    painter.drawLine(QPointF(20, 4), QPointF(20, 10));
}

void drawCheck(QPainter &painter, AppIcon icon, const QColor &colour)
{
    const QPainterPath tick = openPath({{5, 12.5}, {10, 17.5}, {19.5, 7}});
    painter.drawPath(tick);
}

void drawTranslate(QPainter &painter, AppIcon icon, const QColor &colour)
{
    painter.drawLine(QPointF(3, 6), QPointF(13, 6));
    painter.drawLine(QPointF(8, 4), QPointF(8, 6));
    painter.drawArc(QRectF(3.5, 3, 9, 10), 200 * 16, 120 * 16);
    painter.drawLine(QPointF(5.5, 9), QPointF(11.5, 15));
    painter.drawLine(QPointF(12, 21), QPointF(16.5, 10));
    painter.drawLine(QPointF(16.5, 10), QPointF(21, 21));
    painter.drawLine(QPointF(13.5, 17.5), QPointF(19.5, 17.5));
}

void drawLockOpen(QPainter &painter, AppIcon icon, const QColor &colour)
{
    painter.drawRoundedRect(QRectF(6, 11, 12, 9), 2, 2);
    // Two units higher than the shackle in drawLock. Only the right end is carried down to the
    // body, so the left end hangs 3 units above it.
    painter.drawArc(QRectF(8, 3, 8, 10), 0, 180 * 16);
    painter.drawLine(QPointF(16, 8), QPointF(16, 11));
}

void drawKey(QPainter &painter, AppIcon icon, const QColor &colour)
{
    painter.drawEllipse(QRectF(3, 8, 8, 8));
    painter.drawLine(QPointF(11, 12), QPointF(21, 12));
    painter.drawLine(QPointF(18, 12), QPointF(18, 15.5));
    painter.drawLine(QPointF(15, 12), QPointF(15, 14.5));
}

void drawFingerprint(QPainter &painter, AppIcon icon, const QColor &colour)
{
    // The three ridges share the centre (12, 12), with horizontal radii of 8, 5 and 2. The two
    // inner arcs end at y 12, where the upright lines take over.
    painter.drawArc(QRectF(4, 3, 16, 18), 20 * 16, 140 * 16);
    painter.drawArc(QRectF(7, 6, 10, 12), 0, 180 * 16);
    painter.drawLine(QPointF(7, 12), QPointF(7, 16));
    painter.drawLine(QPointF(17, 12), QPointF(17, 18));
    painter.drawArc(QRectF(10, 9, 4, 6), 0, 180 * 16);
    painter.drawLine(QPointF(10, 12), QPointF(10, 19));
    painter.drawLine(QPointF(14, 12), QPointF(14, 20));
}

void drawHelp(QPainter &painter, AppIcon icon, const QColor &colour)
{
    painter.drawEllipse(kCircle);
    // The hook starts at the bottom of its circle, (12, 12.5), where the stem also starts, and
    // turns 270 degrees counter-clockwise to the left side.
    painter.drawArc(QRectF(9, 6.5, 6, 6), -90 * 16, 270 * 16);
    painter.drawLine(QPointF(12, 12.5), QPointF(12, 14));
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QPointF(12, 17), 1.25, 1.25);
}

void drawRestart(QPainter &painter, AppIcon icon, const QColor &colour)
{
    painter.drawArc(QRectF(4, 4, 16, 16), 110 * 16, 300 * 16);
    const QPainterPath head = openPath({{6.5, 3.5}, {7.8, 8}, {3.5, 8.8}});
    painter.drawPath(head);
}

void drawArrowBack(QPainter &painter, AppIcon icon, const QColor &colour)
{
    painter.drawLine(QPointF(5, 12), QPointF(19.5, 12));
    const QPainterPath head = openPath({{11, 6}, {5, 12}, {11, 18}});
    painter.drawPath(head);
}

void drawPassword(QPainter &painter, AppIcon icon, const QColor &colour)
{
    // Each asterisk is three strokes through (x, 10). The diagonals reach 3 across and 1.8 up or
    // down, about 3.5 in length, which equals half the upright, so the six arms look alike.
    for (const qreal x : {6.0, 12.0, 18.0}) {
        painter.drawLine(QPointF(x, 6.5), QPointF(x, 13.5));
        painter.drawLine(QPointF(x - 3, 8.2), QPointF(x + 3, 11.8));
        painter.drawLine(QPointF(x - 3, 11.8), QPointF(x + 3, 8.2));
    }
    painter.drawLine(QPointF(3, 19), QPointF(21, 19));
}

void drawLockReset(QPainter &painter, AppIcon icon, const QColor &colour)
{
    // Covers 300 degrees from 60 on. It starts at about (16.5, 4.2), on the upright stroke of the
    // arrowhead.
    painter.drawArc(QRectF(3, 3, 18, 18), 60 * 16, 300 * 16);
    const QPainterPath head = openPath({{16.5, 2.5}, {16.5, 6.5}, {12.5, 6.5}});
    painter.drawPath(head);
    painter.drawRoundedRect(QRectF(9, 11.5, 6, 5), 1, 1);
    painter.drawArc(QRectF(10, 8.5, 4, 5), 0, 180 * 16);
}

void drawTimer(QPainter &painter, AppIcon icon, const QColor &colour)
{
    painter.drawEllipse(QRectF(4.5, 6, 15, 15));
    painter.drawLine(QPointF(12, 13.5), QPointF(12, 9.5));
    painter.drawLine(QPointF(9.5, 3), QPointF(14.5, 3));
    painter.drawLine(QPointF(18.5, 6.5), QPointF(20, 5));
}

void drawShield(QPainter &painter, AppIcon icon, const QColor &colour)
{
    const QPainterPath outline = closedPath({{12, 3}, {19.5, 6}, {19, 13}, {12, 21}, {5, 13}, {4.5, 6}});
    painter.drawPath(outline);
    const QPainterPath tick = openPath({{9, 12}, {11.2, 14.2}, {15.2, 10}});
    painter.drawPath(tick);
}

using ShapePainter = void (*)(QPainter &, AppIcon, const QColor &);
// Ties each icon to the function that draws it. paintAppIcon takes the first match, so the order
// has no effect while an icon has a single row. An icon without a row is drawn as nothing. Icons
// that differ in a detail, such as the two chevrons, share a function.
const std::pair<AppIcon, ShapePainter> kPainters[] = {
    {AppIcon::checkCircle, drawCheckCircle},
    {AppIcon::info, drawInfo},
    {AppIcon::warning, drawWarning},
    {AppIcon::error, drawError},
    {AppIcon::arrowForward, drawArrowForward},
    {AppIcon::search, drawSearch},
    {AppIcon::arrowDropDown, drawDropArrow},
    {AppIcon::arrowDropUp, drawDropArrow},
    {AppIcon::chevronLeft, drawChevron},
    {AppIcon::chevronRight, drawChevron},
    {AppIcon::today, drawCalendarPage},
    {AppIcon::dateRange, drawCalendarPage},
    {AppIcon::calendarMonth, drawCalendarPage},
    {AppIcon::eventRepeat, drawCalendarPage},
    {AppIcon::calendarToday, drawCalendarToday},
    {AppIcon::history, drawHistory},
    {AppIcon::filterOff, drawFilterOff},
    {AppIcon::home, drawHome},
    {AppIcon::group, drawGroup},
    {AppIcon::add, drawAdd},
    {AppIcon::swapHoriz, drawSwapHoriz},
    {AppIcon::moreHoriz, drawMoreHoriz},
    {AppIcon::accountCircle, drawAccountCircle},
    {AppIcon::syncLock, drawSyncLock},
    {AppIcon::cloudUpload, drawCloudUpload},
    {AppIcon::archive, drawArchive},
    {AppIcon::lock, drawLock},
    {AppIcon::language, drawLanguage},
    {AppIcon::darkMode, drawDarkMode},
    {AppIcon::lightMode, drawLightMode},
    {AppIcon::notifications, drawNotifications},
    {AppIcon::supportAgent, drawSupportAgent},
    {AppIcon::phone, drawPhone},
    {AppIcon::chat, drawChat},
    {AppIcon::send, drawSend},
    {AppIcon::mail, drawMail},
    {AppIcon::openInNew, drawOpenInNew},
    {AppIcon::check, drawCheck},
    {AppIcon::translate, drawTranslate},
    {AppIcon::lockOpen, drawLockOpen},
    {AppIcon::key, drawKey},
    {AppIcon::fingerprint, drawFingerprint},
    {AppIcon::help, drawHelp},
    {AppIcon::restart, drawRestart},
    {AppIcon::arrowBack, drawArrowBack},
    {AppIcon::password, drawPassword},
    {AppIcon::lockReset, drawLockReset},
    {AppIcon::timer, drawTimer},
    {AppIcon::shield, drawShield},
};

} // namespace

// Fits the icon to the shorter side of the box and centres it along the longer one, so it is not
// stretched. In a box of 48 by 24 at the origin the scale is 1 and the grid is shifted by (12, 0).
// The caller's pen, brush and transform are put back at the end.
void paintAppIcon(QPainter &painter, const QRectF &box, AppIcon icon, const QColor &colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Icons are drawn on a 24-unit grid, as the usual line-icon sets are.
    const qreal scale = qMin(box.width(), box.height()) / 24.0;
    // The shift comes before the scale, so it is in the caller's units; 12 * scale is half the
    // drawn icon. Swapping the two calls would scale the shift as well.
    painter.translate(box.center().x() - 12 * scale, box.center().y() - 12 * scale);
    painter.scale(scale, scale);
    // The width is in grid units and scales with the icon: a box side of 48 gives a stroke of 4, a
    // side of 12 a stroke of 1.
    QPen pen(colour, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const auto &[shape, paint] : kPainters) {
        if (shape == icon) {
            paint(painter, icon, colour);
            break;
        }
    }
    painter.restore();
}

QPixmap appIconPixmap(AppIcon icon, int size, const QColor &colour, qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    // Set before the painter is opened, which then works in logical pixels, so the box below stays
    // size by size at every ratio.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap has undefined contents, and the icon covers only part of it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintAppIcon(painter, QRectF(0, 0, size, size), icon, colour);
    return pixmap;
}

/*
 * Draws the notification icons as strokes and paths laid out in fractions of the box they are
 * given, so the same numbers fit boxes of different sizes. The glyph painters share a pen whose
 * width follows the box, and they put the painter back as they found it. The badge pixmap builds
 * on them by drawing a type's glyph inset on a tinted square. The card frame takes its colours
 * from the current theme and, unlike the glyphs, leaves its pen and brush on the painter.
 */
#include "widgets/notification_glyphs.h"

#include "utils/app_theme.h"
#include "widgets/app_theme_applier.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QWidget>

namespace {

QPen strokePen(const QColor &colour, const QRectF &box)
{
    return QPen(colour, qMax(1.5, box.width() / 12.0), Qt::SolidLine, Qt::RoundCap,
                Qt::RoundJoin);
}

// The outline runs from the lower left rim up the side, over the dome in one cubic curve and down
// the mirrored right side; closeSubpath() draws the rim. The control points at 0.2 of the height
// only pull the curve up, so the dome peaks lower, at about 0.255.
QPainterPath bellPath(const QRectF &b)
{
    QPainterPath bell;
    const qreal w = b.width();
    const qreal h = b.height();
    bell.moveTo(b.left() + w * 0.18, b.top() + h * 0.72);
    bell.lineTo(b.left() + w * 0.26, b.top() + h * 0.62);
    bell.lineTo(b.left() + w * 0.26, b.top() + h * 0.42);
    bell.cubicTo(b.left() + w * 0.26, b.top() + h * 0.2, b.left() + w * 0.74, b.top() + h * 0.2,
                 b.left() + w * 0.74, b.top() + h * 0.42);
    bell.lineTo(b.left() + w * 0.74, b.top() + h * 0.62);
    bell.lineTo(b.left() + w * 0.82, b.top() + h * 0.72);
    bell.closeSubpath();
    return bell;
}

} // namespace

void paintBellGlyph(QPainter &painter, const QRectF &b, const QColor &colour, bool filled)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(strokePen(colour, b));
    painter.setBrush(filled ? QBrush(colour) : Qt::NoBrush);
    painter.drawPath(bellPath(b));
    // The clapper is filled even under an outlined bell, so the brush is set again whatever filled
    // was.
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(b.center().x() - b.width() * 0.08, b.top() + b.height() * 0.76,
                               b.width() * 0.16, b.height() * 0.12));
    painter.drawLine(QPointF(b.center().x(), b.top() + b.height() * 0.12),
                     QPointF(b.center().x(), b.top() + b.height() * 0.2));
    painter.restore();
}

void paintNotificationGlyph(QPainter &painter, const QRectF &b, NotificationGlyph glyph,
                            const QColor &colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(strokePen(colour, b));
    painter.setBrush(Qt::NoBrush);
    const qreal w = b.width();
    const qreal h = b.height();
    // Maps fractions of the box to painter coordinates: for a 24 by 24 box at (8, 8), at(0.5,
    // 0.25) is (20, 14).
    const auto at = [&](qreal x, qreal y) { return QPointF(b.left() + w * x, b.top() + h * y); };
    switch (glyph) {
    case NotificationGlyph::announcement: {
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(at(0.14, 0.16), at(0.86, 0.7)), w * 0.1, w * 0.1);
        painter.drawPath(bubble);
        painter.drawLine(at(0.3, 0.7), at(0.22, 0.86));
        painter.drawLine(at(0.22, 0.86), at(0.44, 0.7));
        painter.drawLine(at(0.5, 0.28), at(0.5, 0.48));
        painter.drawPoint(at(0.5, 0.58));
        break;
    }
    case NotificationGlyph::campaign: {
        QPainterPath horn;
        horn.moveTo(at(0.16, 0.4));
        horn.lineTo(at(0.36, 0.4));
        horn.lineTo(at(0.72, 0.2));
        horn.lineTo(at(0.72, 0.8));
        horn.lineTo(at(0.36, 0.6));
        horn.lineTo(at(0.16, 0.6));
        horn.closeSubpath();
        painter.drawPath(horn);
        painter.drawLine(at(0.3, 0.6), at(0.36, 0.84));
        painter.drawLine(at(0.82, 0.42), at(0.9, 0.38));
        painter.drawLine(at(0.82, 0.58), at(0.9, 0.62));
        break;
    }
    case NotificationGlyph::settings: {
        painter.drawEllipse(QRectF(at(0.38, 0.38), at(0.62, 0.62)));
        painter.drawEllipse(QRectF(at(0.22, 0.22), at(0.78, 0.78)));
        // The eight teeth are one upright line turned in steps of 45 degrees about the centre. It
        // starts at 0.28 of the height, the outer circle's radius in a square box, so tooth and
        // circle meet. Saving and restoring inside the loop keeps the turns from adding up.
        for (int i = 0; i < 8; ++i) {
            painter.save();
            painter.translate(b.center());
            painter.rotate(45.0 * i);
            painter.drawLine(QPointF(0, -h * 0.28), QPointF(0, -h * 0.4));
            painter.restore();
        }
        break;
    }
    case NotificationGlyph::bell:
        // This state is given back before the bell painter does its own save and restore. The
        // return then skips the restore() at the end, which would otherwise pop a state the caller
        // saved.
        painter.restore();
        paintBellGlyph(painter, b, colour, false);
        return;
    case NotificationGlyph::arrowDown:
        painter.drawLine(at(0.5, 0.18), at(0.5, 0.8));
        painter.drawLine(at(0.26, 0.56), at(0.5, 0.8));
        painter.drawLine(at(0.74, 0.56), at(0.5, 0.8));
        break;
    case NotificationGlyph::arrowUp:
        painter.drawLine(at(0.5, 0.82), at(0.5, 0.2));
        painter.drawLine(at(0.26, 0.44), at(0.5, 0.2));
        painter.drawLine(at(0.74, 0.44), at(0.5, 0.2));
        break;
    case NotificationGlyph::swap:
        painter.drawLine(at(0.16, 0.36), at(0.8, 0.36));
        painter.drawLine(at(0.62, 0.2), at(0.8, 0.36));
        painter.drawLine(at(0.84, 0.64), at(0.2, 0.64));
        painter.drawLine(at(0.38, 0.8), at(0.2, 0.64));
        break;
    case NotificationGlyph::wallet: {
        painter.drawRoundedRect(QRectF(at(0.14, 0.26), at(0.86, 0.8)), w * 0.08, w * 0.08);
        painter.drawRoundedRect(QRectF(at(0.58, 0.44), at(0.86, 0.62)), w * 0.04, w * 0.04);
        painter.drawLine(at(0.2, 0.26), at(0.66, 0.14));
        break;
    }
    }
    painter.restore();
}

void paintDoubleCheck(QPainter &painter, const QRectF &b, const QColor &colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(strokePen(colour, b));
    const auto at = [&](qreal x, qreal y) {
        return QPointF(b.left() + b.width() * x, b.top() + b.height() * y);
    };
    // Polylines are stroked but not filled, so the caller's brush does not matter here.
    painter.drawPolyline(QList<QPointF>{at(0.06, 0.52), at(0.26, 0.72), at(0.6, 0.3)});
    painter.drawPolyline(QList<QPointF>{at(0.42, 0.72), at(0.46, 0.72), at(0.92, 0.3)});
    painter.restore();
}

void paintFilterGlyph(QPainter &painter, const QRectF &b, const QColor &colour, bool filled)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(strokePen(colour, b));
    // The same outline is stroked in both looks, so switching filled does not change the funnel's
    // size.
    painter.setBrush(filled ? QBrush(colour) : Qt::NoBrush);
    const auto at = [&](qreal x, qreal y) {
        return QPointF(b.left() + b.width() * x, b.top() + b.height() * y);
    };
    QPainterPath funnel;
    funnel.moveTo(at(0.14, 0.2));
    funnel.lineTo(at(0.86, 0.2));
    funnel.lineTo(at(0.58, 0.52));
    funnel.lineTo(at(0.58, 0.8));
    funnel.lineTo(at(0.42, 0.72));
    funnel.lineTo(at(0.42, 0.52));
    funnel.closeSubpath();
    painter.drawPath(funnel);
    painter.restore();
}

QPixmap notificationBadgePixmap(const NotificationTypeStyle &style, int size, qreal dpr)
{
    // The pixmap is sized in device pixels while the drawing below is in logical ones: size 40 at
    // dpr 2 makes 80 by 80 pixels, painted as 0 to 40. The ratio is set before the painter opens,
    // so that the painter scales by it.
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    // A new pixmap's content is undefined, and the corners outside the rounded square are not
    // painted later.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.tint());
    painter.drawRoundedRect(QRectF(0, 0, size, size), size * 0.25, size * 0.25);
    // A fifth stays free on each side: size 40 gives a glyph box 24 wide at (8, 8).
    const qreal inset = size * 0.2;
    paintNotificationGlyph(painter, QRectF(inset, inset, size - 2 * inset, size - 2 * inset),
                           style.glyph, style.accent);
    return pixmap;
}

// Antialiasing is left to the caller, as no render hint is set here.
void paintNotificationCardFrame(QPainter *painter, const QStyleOptionViewItem &option,
                                const QRect &card)
{
    const AppTheme &theme = AppThemeApplier::current();
    painter->setPen(QPen(theme.divider.colour, 1));
    // darker() with a factor under 100 brightens, so hovering lightens the card in a dark theme
    // (80) and darkens it slightly in a light one (103).
    painter->setBrush((option.state & QStyle::State_MouseOver)
                          ? theme.scheme.surface.darker(theme.isDark() ? 80 : 103)
                          : theme.scheme.surface);
    painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    // Focus alone is not enough: Qt sets WA_KeyboardFocusChange on the window when the keyboard
    // moved the focus. Without a widget in option no ring is drawn.
    if ((option.state & QStyle::State_HasFocus) && option.widget &&
        option.widget->window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        painter->setPen(QPen(theme.scheme.primary, 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(card).adjusted(1, 1, -1, -1), 14, 14);
    }
}

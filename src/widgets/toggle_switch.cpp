/*
 * Draws a checkable button of fixed size as a sliding switch. The painting sits in a static
 * function that takes its whole state as arguments, so a list card can draw the same switch
 * without a widget; paintEvent() only passes the button's state on. Colours are read at each
 * paint, so the plain look follows a new theme at the next repaint.
 */
#include "widgets/toggle_switch.h"

#include "utils/app_theme.h"
#include "widgets/app_theme_applier.h"

#include <QPainter>
#include <QPainterPath>

namespace {
const QColor kOnGreen(0x10, 0xB9, 0x81);
const QColor kOffGrey(0xBD, 0xBD, 0xBD); // grey 400
} // namespace

ToggleSwitch::ToggleSwitch(QWidget *parent, Look look) : QAbstractButton(parent), m_look(look)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(48, 28);
}

QColor ToggleSwitch::trackColour() const
{
    return trackColour(m_look, isChecked());
}

QColor ToggleSwitch::trackColour(Look look, bool checked)
{
    if (look == Look::marked)
        return checked ? kOnGreen : kOffGrey;
    const AppTheme &theme = AppThemeApplier::current();
    return checked ? theme.scheme.primary : withOpacity(theme.scheme.onSurface, 0.25);
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintSwitch(painter, QRectF(rect()), m_look, isChecked(), isEnabled(), layoutDirection());
}

void ToggleSwitch::paintSwitch(QPainter &painter, const QRectF &rect, Look look, bool checked,
                               bool enabled, Qt::LayoutDirection direction)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplied, not set, so an opacity the caller already gave the painter still counts.
    if (!enabled)
        painter.setOpacity(painter.opacity() * 0.45);
    const QColor colour = trackColour(look, checked);
    const QRectF track = rect.adjusted(1, 2, -1, -2);
    painter.setPen(look == Look::marked ? QPen(colour, 1.5) : Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // Right when exactly one of "checked" and "right to left" holds: an unchecked switch in a
    // right-to-left layout has its thumb at the right.
    const bool atRight = checked != (direction == Qt::RightToLeft);
    // For the 48 by 28 button the track is 46 by 24, so the thumb is 18 wide and starts at x 26 on
    // the right or x 4 on the left.
    const qreal d = track.height() - 6;
    const qreal x = atRight ? track.right() - 3 - d : track.left() + 3;
    const QRectF thumb(x, track.top() + 3, d, d);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(thumb);
    if (look == Look::marked) {
        QPen mark(colour, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(mark);
        painter.setBrush(Qt::NoBrush);
        const QRectF inner = thumb.adjusted(d * 0.28, d * 0.28, -d * 0.28, -d * 0.28);
        if (checked) {
            QPainterPath check;
            check.moveTo(inner.left(), inner.center().y());
            check.lineTo(inner.left() + inner.width() * 0.38, inner.bottom());
            check.lineTo(inner.right(), inner.top() + inner.height() * 0.1);
            painter.drawPath(check);
        } else {
            painter.drawLine(inner.topLeft(), inner.bottomRight());
            painter.drawLine(inner.topRight(), inner.bottomLeft());
        }
    }
    painter.restore();
}

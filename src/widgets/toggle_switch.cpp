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
    if (m_look == Look::marked)
        return isChecked() ? kOnGreen : kOffGrey;
    const AppTheme &theme = AppThemeApplier::current();
    return isChecked() ? theme.scheme.primary : withOpacity(theme.scheme.onSurface, 0.25);
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    const QRectF track = QRectF(rect()).adjusted(1, 2, -1, -2);
    painter.setPen(m_look == Look::marked ? QPen(trackColour(), 1.5) : Qt::NoPen);
    painter.setBrush(trackColour());
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const bool atRight = isChecked() != (layoutDirection() == Qt::RightToLeft);
    const qreal d = track.height() - 6;
    const qreal x = atRight ? track.right() - 3 - d : track.left() + 3;
    const QRectF thumb(x, track.top() + 3, d, d);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(thumb);
    if (m_look != Look::marked)
        return;
    QPen mark(trackColour(), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(mark);
    painter.setBrush(Qt::NoBrush);
    const QRectF inner = thumb.adjusted(d * 0.28, d * 0.28, -d * 0.28, -d * 0.28);
    if (isChecked()) {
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

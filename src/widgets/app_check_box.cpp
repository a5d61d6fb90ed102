/*
 * Paints a check box in the theme's colours and leaves its behaviour and geometry to QCheckBox and
 * the style. paintEvent lets the style draw the label, then draws the box, the mark and the focus
 * ring itself in the place of the style's indicator. The colours are read from the theme in effect
 * at each paint, so a repaint is enough to pick up a new theme.
 */
#include "widgets/app_check_box.h"

#include "utils/app_theme.h"
#include "widgets/app_theme_applier.h"
#include "widgets/focus_ring.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {
constexpr qreal kBox = 18;
constexpr qreal kRadius = 3;
} // namespace

AppCheckBox::AppCheckBox(const QString &text, QWidget *parent) : QCheckBox(text, parent)
{
    setCursor(Qt::PointingHandCursor);
}

QColor AppCheckBox::boxFill() const
{
    return isChecked() ? AppThemeApplier::current().scheme.primary : QColor(Qt::transparent);
}

QColor AppCheckBox::boxOutline() const
{
    const AppTheme &theme = AppThemeApplier::current();
    return isChecked() ? theme.scheme.primary : withOpacity(theme.scheme.onSurface, 0.6);
}

void AppCheckBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    QStyleOptionButton label = option;
    label.rect = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    label.palette.setColor(QPalette::WindowText, AppThemeApplier::current().scheme.onSurface);
    painter.drawControl(QStyle::CE_CheckBoxLabel, label);

    painter.setRenderHint(QPainter::Antialiasing);
    // Set only after the label is drawn, so the fading applies to the box and its mark.
    if (!isEnabled())
        painter.setOpacity(0.38);
    // At most 18, but smaller when the style's indicator is smaller, so the box does not outgrow
    // its place.
    const qreal side = qMin<qreal>(kBox, qMin(indicator.width(), indicator.height()));
    QRectF box(0, 0, side, side);
    box.moveCenter(QRectF(indicator).center());
    // Inset by half the 2-wide pen, so the stroke stays inside the box: a side of 18 leaves 16
    // here.
    const QRectF inner = box.adjusted(1, 1, -1, -1);
    painter.setPen(QPen(boxOutline(), 2));
    painter.setBrush(boxFill());
    painter.drawRoundedRect(inner, kRadius, kRadius);
    if (isChecked()) {
        QPainterPath mark;
        mark.moveTo(inner.left() + inner.width() * 0.22, inner.top() + inner.height() * 0.52);
        mark.lineTo(inner.left() + inner.width() * 0.42, inner.top() + inner.height() * 0.72);
        mark.lineTo(inner.left() + inner.width() * 0.80, inner.top() + inner.height() * 0.30);
        painter.setPen(QPen(AppThemeApplier::current().scheme.onPrimary, 2, Qt::SolidLine,
                            Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(mark);
    }
    if (showsFocusRing(this)) {
        painter.setOpacity(1);
        painter.setPen(QPen(AppThemeApplier::current().scheme.primary, 2));
        painter.setBrush(Qt::NoBrush);
        // The radius grows by the same 3 as the rectangle, which keeps the ring parallel to the
        // box.
        painter.drawRoundedRect(box.adjusted(-3, -3, 3, 3), kRadius + 3, kRadius + 3);
    }
}

/*
 * Paints a rounded card inside the widget's own rectangle, shadows first and the bordered surface
 * last, reading the theme's colours on each paint so that a palette change needs no more than a
 * repaint.
 */
#include "admin/widgets/raised_card.h"

#include "widgets/app_theme_applier.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace admin {

namespace {
constexpr int kShadow = 6; // room kept for the shadows inside the widget
constexpr qreal kRadius = 16;
} // namespace

RaisedCard::RaisedCard(QWidget *parent) : QFrame(parent)
{
    setContentsMargins(kShadow, kShadow + 8, kShadow, kShadow + 8);
}

void RaisedCard::paintEvent(QPaintEvent *)
{
    const auto &theme = AppThemeApplier::current();
    const bool dark = theme.isDark();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The card lies 6 px in from the sides, 11 from the top and 14 from the bottom, which leaves
    // the shadows room: painting outside rect() is clipped.
    const QRectF card = QRectF(rect()).adjusted(kShadow, 8 + kShadow / 2.0, -kShadow,
                                                -8 - kShadow);
    // Colour rules shared by the admin screens: a darker shadow below right, a light one
    // above left.
    const QColor shadow = dark ? QColor(0, 0, 0, 153) : QColor(128, 128, 128, 77);
    const QColor light = dark ? QColor(255, 255, 255, 26) : QColor(255, 255, 255, 204);
    // Largest and faintest first, so the overlap darkens towards the card: in the dark theme alpha
    // runs 25, 30, 38, 51 while the outset shrinks from 3 px to 0.
    for (int i = 4; i >= 1; --i) {
        QColor c = shadow;
        c.setAlpha(shadow.alpha() / (i + 2));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(card.translated(2, 4).adjusted(-i + 1, -i + 1, i - 1, i - 1),
                          kRadius + i, kRadius + i);
    }
    QColor l = light;
    l.setAlpha(light.alpha() / 3);
    p.setBrush(l);
    p.drawRoundedRect(card.translated(-1, -1), kRadius, kRadius);
    p.setBrush(theme.scheme.surface);
    p.setPen(QPen(dark ? QColor(0xFF757575) : QColor(0xFFE0E0E0), 1));
    p.drawRoundedRect(card, kRadius, kRadius);
}

void RaisedCard::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        update();
}

} // namespace admin

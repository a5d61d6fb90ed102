/*
 * Supplies the accountant pages with theme colours as style-sheet text, two painted marks and a
 * label that shortens its own text. The colours are read from the current theme at each call of
 * current(), and the marks are painted on a shared transparent canvas that allows for the screen's
 * pixel ratio. ElidedLabel keeps the full text apart from the shown one and cuts it anew whenever
 * width, font or style changes.
 */
#include "admin/widgets/accountant_style.h"

#include "utils/app_colors.h"
#include "widgets/app_theme_applier.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace admin::AccountantStyle {

// A snapshot: a caller that keeps the result has to ask again after a theme change. name() writes
// "#rrggbb", so no alpha is carried.
Colours current()
{
    // The application's theme, so the console's pages look like the rest of it in both looks.
    const AppTheme &theme = AppThemeApplier::current();
    const bool dark = theme.isDark();
    Colours c;
    c.dark = dark;
    c.background = theme.scaffoldBackground.name();
    c.surface = theme.card.colour.name();
    c.text = theme.scheme.onSurface.name();
    // Captions stand on the page as well as on cards: the grey that reads on both.
    c.muted = AppColors::textSecondaryOnTintThemed(theme.brightness).name();
    c.border = theme.card.border.name();
    c.accent = (dark ? theme.primaryColorLight : theme.scheme.primary).name();
    return c;
}

namespace {
QPixmap canvas(int size, qreal ratio)
{
    // Size 20 at ratio 1.5 gives 30 by 30 device pixels, while painting still uses coordinates 0
    // to 20.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined until it is filled.
    pixmap.fill(Qt::transparent);
    return pixmap;
}
} // namespace

QPixmap cross(int size, const QColor &colour, qreal ratio)
{
    QPixmap pixmap = canvas(size, ratio);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, size / 10.0, Qt::SolidLine, Qt::RoundCap));
    const qreal a = size * 0.28, b = size * 0.72;
    p.drawLine(QPointF(a, a), QPointF(b, b));
    p.drawLine(QPointF(b, a), QPointF(a, b));
    return pixmap;
}

QPixmap optionSquare(int size, const QColor &colour, bool marked, qreal ratio)
{
    QPixmap pixmap = canvas(size, ratio);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset of 1 keeps the 1.5 wide border, 0.75 on either side of the edge, inside the
    // pixmap.
    const QRectF box(1, 1, size - 2, size - 2);
    QColor fill = colour;
    if (!marked)
        fill.setAlphaF(0.15);
    p.setPen(QPen(colour, 1.5));
    p.setBrush(fill);
    p.drawRoundedRect(box, size * 0.2, size * 0.2);
    if (marked) {
        p.setPen(QPen(Qt::white, size / 9.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(size * 0.27, size * 0.52);
        tick.lineTo(size * 0.43, size * 0.68);
        tick.lineTo(size * 0.74, size * 0.34);
        // Without this, drawPath would also fill the open tick with the box's brush.
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    }
    return pixmap;
}

} // namespace admin::AccountantStyle

namespace admin {

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent) : QLabel(parent)
{
    // Ignored lets the layout set the width whatever the text's length.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setFullText(text);
}

// Texts must come through here: one given to QLabel::setText directly is replaced at the next
// elide().
void ElidedLabel::setFullText(const QString &text)
{
    m_full = text;
    setToolTip(text);
    setAccessibleName(text);
    elide();
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        elide();
}

void ElidedLabel::elide()
{
    // Before the first layout the label has no width yet: show the whole text.
    const int room = contentsRect().width();
    // Cut from m_full, not from the shown text, so a widened label gets its words back.
    QLabel::setText(room > 0 ? fontMetrics().elidedText(m_full, Qt::ElideRight, room) : m_full);
}

} // namespace admin

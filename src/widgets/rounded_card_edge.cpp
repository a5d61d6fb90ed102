/*
 * Cuts a page to its card's corners as a region and paints the card's border over the cut as a
 * separate widget. The two need the same outer radius, because the stroke from paintEvent hides
 * the stepped edge that pageMask leaves. CardBorderOverlay watches its parent through an event
 * filter, so it keeps the parent's size without a layout.
 */
#include "widgets/rounded_card_edge.h"

#include "utils/app_colors.h"
#include "widgets/app_theme_applier.h"

#include <QEvent>
#include <QPainter>
#include <QPen>

#include <cmath>

namespace RoundedCardEdge {

QRegion pageMask(const QSize &size, int outerRadius)
{
    const double radius = outerRadius - 1;
    const double reach = radius + 0.5;
    QRegion mask(0, 0, size.width(), size.height());
    for (int row = 0; row < qMin<int>(int(radius), size.height() / 2); ++row) {
        const double dy = radius - (row + 0.5);
        // With outerRadius 12, radius is 11 and reach 11.5; row 0 has dy 10.5, so the cut is
        // ceil(11 - 4.69 - 0.5) = 6 pixels.
        const int cut = qMax(0, int(std::ceil(radius - std::sqrt(reach * reach - dy * dy) - 0.5)));
        // Cuts only shrink towards the middle rows, so the first zero ends the work.
        if (cut == 0)
            break;
        for (const int y : {row, size.height() - 1 - row}) {
            mask -= QRegion(0, y, cut, 1);
            mask -= QRegion(size.width() - cut, y, cut, 1);
        }
    }
    return mask;
}

} // namespace RoundedCardEdge

CardBorderOverlay::CardBorderOverlay(QWidget *parent, int outerRadius)
    : QWidget(parent), m_radius(outerRadius)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    parent->installEventFilter(this);
    setGeometry(parent->rect());
}

void CardBorderOverlay::setFollowsParent(bool follows)
{
    m_followsParent = follows;
    if (follows)
        setGeometry(parentWidget()->rect());
}

bool CardBorderOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (m_followsParent && watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void CardBorderOverlay::paintEvent(QPaintEvent *)
{
    // Colours are read at paint time, so a theme change needs nothing else.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppColors::borderThemed(AppThemeApplier::current().brightness), 1));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen centred half a pixel in covers just the outermost ring of pixels.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius - 0.5,
                            m_radius - 0.5);
}

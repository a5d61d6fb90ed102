/*
 * Paints a push button by hand as a tinted, rounded card with the icon at the top, the title
 * wrapped below it and a red badge over the icon's corner. The badge text lives in m_badge and
 * setting it schedules the repaint; theme colours and fonts are read during each paint, so a theme
 * change needs no more than an update().
 */
#include "screens/client_home_action_card.h"

#include "widgets/app_theme_applier.h"
#include "widgets/themed_text.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

HomeActionCard::HomeActionCard(DashboardIcon icon, QColor colour, QWidget *parent)
    : QPushButton(parent), m_icon(icon), m_colour(colour)
{
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(110);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void HomeActionCard::setBadge(const QString &badge)
{
    m_badge = badge;
    setProperty("badge", badge);
    update();
}

void HomeActionCard::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = AppThemeApplier::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(withOpacity(m_colour, 0.35), 1));
    p.setBrush(withOpacity(m_colour, theme.isDark() ? 0.18 : 0.08));
    p.drawRoundedRect(box, 16, 16);
    // At the minimum height of 110 the box runs from 1 to 109, the icon from 15 to 51 and the
    // title from 57 to 105.
    const QRectF iconBox(box.center().x() - 18, box.top() + 14, 36, 36);
    paintDashboardIcon(p, iconBox, m_icon, m_colour);
    if (!m_badge.isEmpty()) {
        QFont f = themedFont(11, 700);
        p.setFont(f);
        // Never narrower than its height of 20, so one digit sits in a circle and longer text in a
        // pill.
        const qreal w = qMax<qreal>(20, QFontMetricsF(f).horizontalAdvance(m_badge) + 10);
        const QRectF b(iconBox.right() - 6, iconBox.top() - 8, w, 20);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xE5, 0x39, 0x35));
        p.drawRoundedRect(b, 10, 10);
        p.setPen(Qt::white);
        p.drawText(b, Qt::AlignCenter, m_badge);
    }
    p.setPen(theme.scheme.onSurface);
    p.setFont(themedFont(13, 700));
    p.drawText(QRectF(box.left() + 6, iconBox.bottom() + 6, box.width() - 12,
                      box.bottom() - iconBox.bottom() - 10),
               Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text());
}

/*
 * Paints a bell button with a count badge and turns pulls at the top of a scroll area into refresh
 * requests. Wheel turns and mouse drags both end in pulled(), which checks the distance, shows the
 * ring and emits the request. Further pulls are ignored while refreshing, so the receiver has to
 * call setRefreshing(false) when its work ends.
 */
#include "widgets/notification_widgets.h"

#include "widgets/app_lock_branding.h"
#include "widgets/app_theme_applier.h"
#include "widgets/notification_glyphs.h"
#include "widgets/themed_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

NotificationBellButton::NotificationBellButton(QWidget *parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    // Read once here; a later theme change reaches the bell only through setGlyphColour().
    m_colour = AppThemeApplier::current().appBar.foreground;
}

void NotificationBellButton::setBadge(const QString &text)
{
    if (m_badge == text)
        return;
    m_badge = text;
    update();
}

void NotificationBellButton::setGlyphColour(const QColor &colour)
{
    m_colour = colour;
    update();
}

void NotificationBellButton::paintEvent(QPaintEvent *event)
{
    QToolButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF glyph(width() / 2.0 - 12, height() / 2.0 - 12, 24, 24);
    paintBellGlyph(painter, glyph, m_colour, !m_badge.isEmpty());
    if (m_badge.isEmpty())
        return;
    QFont font = themedFont(10, 700);
    painter.setFont(font);
    const int textWidth = QFontMetrics(font).horizontalAdvance(m_badge);
    // At least as wide as it is high, so a short text gets a circle: text 6 wide gives 18, text 20
    // wide gives 28.
    const qreal w = qMax<qreal>(18, textWidth + 8);
    // The badge sits on the bell's top end corner.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const qreal x = rtl ? glyph.left() - 6 : glyph.right() + 6 - w;
    const QRectF badge(x, glyph.top() - 6, w, 18);
    painter.setPen(QPen(Qt::white, 1.5));
    painter.setBrush(NotificationRules::kUnreadDot);
    painter.drawRoundedRect(badge, 9, 9);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, m_badge);
}

PullRefreshArea::PullRefreshArea(QWidget *parent) : QScrollArea(parent)
{
    // The ring is a child of the area, not of the scrolled content, so it stays put while the
    // content moves.
    auto *ring = new AppBusyRing(24, AppThemeApplier::current().scheme.primary, this);
    ring->setObjectName(QStringLiteral("pull-refresh-indicator"));
    ring->hide();
    m_ring = ring;
}

void PullRefreshArea::setRefreshing(bool refreshing)
{
    m_refreshing = refreshing;
    m_ring->setVisible(refreshing);
    m_ring->raise();
}

void PullRefreshArea::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    m_ring->move((width() - m_ring->width()) / 2, 8);
}

void PullRefreshArea::pulled(int distance)
{
    if (m_refreshing || distance < kPullDistance)
        return;
    // Both pull measures are cleared and the state is set before the signal, so a slot that calls
    // setRefreshing(false) at once leaves the area ready for a new pull.
    m_wheelPull = 0;
    m_dragStart.reset();
    setRefreshing(true);
    Q_EMIT refreshRequested();
}

void PullRefreshArea::wheelEvent(QWheelEvent *event)
{
    const bool atTop = verticalScrollBar()->value() == verticalScrollBar()->minimum();
    if (atTop && event->angleDelta().y() > 0) {
        // A common wheel notch reports 120, counted as 40, so two notches reach kPullDistance.
        m_wheelPull += event->angleDelta().y() / 3;
        pulled(m_wheelPull);
        event->accept();
        return;
    }
    m_wheelPull = 0;
    QScrollArea::wheelEvent(event);
}

bool PullRefreshArea::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (verticalScrollBar()->value() == verticalScrollBar()->minimum())
            m_dragStart = mouse->position().toPoint();
        break;
    }
    case QEvent::MouseMove:
        if (m_dragStart) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // Measured from the press, which is remembered only if the area was at its top then.
            pulled(mouse->position().toPoint().y() - m_dragStart->y());
        }
        break;
    case QEvent::MouseButtonRelease:
        m_dragStart.reset();
        break;
    default:
        break;
    }
    return QScrollArea::viewportEvent(event);
}

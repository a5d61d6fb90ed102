#include "widgets/page_column.h"

#include "utils/app_colors.h"
#include "widgets/app_theme_applier.h"
#include "widgets/rounded_card_edge.h"

#include <QPainter>

namespace {
constexpr int kVerticalMargin = 12;
constexpr int kRadius = 16;
} // namespace

PageColumn::PageColumn(QWidget *page, QWidget *parent) : QWidget(parent), m_page(page)
{
    setObjectName(QStringLiteral("pageColumn"));
    page->setParent(this);
    m_edge = new CardBorderOverlay(this, kRadius);
    m_edge->setFollowsParent(false);
    place();
}

QRect PageColumn::pageRect() const
{
    if (width() < kWideFrom)
        return rect();
    const int w = qMin(kMaxWidth, width());
    // One pixel inside the card's border.
    return QRect((width() - w) / 2, kVerticalMargin, w, height() - 2 * kVerticalMargin)
        .adjusted(1, 1, -1, -1);
}

void PageColumn::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void PageColumn::place()
{
    if (!m_page)
        return;
    const QRect r = pageRect();
    m_page->setGeometry(r);
    if (r == rect() || r.isEmpty()) {
        m_page->clearMask();
        m_edge->hide();
        return;
    }
    // The page is clipped to the rounded card, its border drawn smooth over it, as in the
    // dashboard's frame.
    m_page->setMask(RoundedCardEdge::pageMask(r.size(), kRadius));
    m_edge->setGeometry(r.adjusted(-1, -1, 1, 1));
    m_edge->show();
    m_edge->raise();
}

void PageColumn::paintEvent(QPaintEvent *)
{
    const QRect r = pageRect();
    if (r == rect())
        return;
    // Colours are read at paint time, so a theme change needs nothing else.
    const AppTheme &theme = AppThemeApplier::current();
    QPainter painter(this);
    painter.fillRect(rect(), theme.scaffoldBackground);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppColors::borderThemed(theme.brightness), 1));
    painter.setBrush(theme.scheme.surface);
    painter.drawRoundedRect(QRectF(r.adjusted(-1, -1, 1, 1)).adjusted(0.5, 0.5, -0.5, -0.5), kRadius,
                            kRadius);
}

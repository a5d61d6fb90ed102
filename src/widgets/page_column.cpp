#include "widgets/page_column.h"

#include "utils/app_colors.h"
#include "widgets/app_theme_applier.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace {
constexpr int kVerticalMargin = 12;
constexpr int kRadius = 16;
} // namespace

PageColumn::PageColumn(QWidget *page, QWidget *parent) : QWidget(parent), m_page(page)
{
    setObjectName(QStringLiteral("pageColumn"));
    page->setParent(this);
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
        return;
    }
    // The page is clipped to the rounded card, as in the dashboard's frame.
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(r.size())), kRadius - 1, kRadius - 1);
    m_page->setMask(QRegion(path.toFillPolygon().toPolygon()));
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

/*
 * Paints each chip at once and moves a running offset on for the next. Chips do not wrap, and the
 * painter keeps the last chip's font, pen and brush.
 */
#include "widgets/chip_row.h"

#include "utils/app_theme.h"
#include "widgets/themed_text.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

ChipRow::ChipRow(QPainter &painter, const QRect &area, int top, Qt::LayoutDirection direction)
    : m_painter(painter), m_area(area), m_top(top), m_direction(direction),
      m_font(themedFont(12, 600))
{
}

void ChipRow::add(const QString &label, const QColor &colour, qreal fillOpacity, bool outlined)
{
    m_painter.setFont(m_font);
    // Eight pixels on each side of the text: a label 40 wide gives a chip of 56, and the next
    // starts at 62.
    const int w = QFontMetrics(m_font).horizontalAdvance(label) + 16;
    QRect r(m_area.left() + m_x, m_top, w, 22);
    if (m_direction == Qt::RightToLeft)
        r.moveRight(m_area.right() - m_x);
    m_painter.setPen(outlined ? QPen(colour, 1) : QPen(Qt::NoPen));
    m_painter.setBrush(withOpacity(colour, fillOpacity));
    m_painter.drawRoundedRect(r, 11, 11);
    m_painter.setPen(colour);
    m_painter.drawText(r, Qt::AlignCenter, label);
    m_x += w + 6;
}

// Rounded label chips painted one after another from the start side of a card's text area,
// the way the list delegates show a row's type and status.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

class ChipRow
{
public:
    // top: the chips' top edge; they are 22 pixels high with 6 between them.
    ChipRow(QPainter &painter, const QRect &area, int top, Qt::LayoutDirection direction);

    // A chip tinted with its colour at fillOpacity; outlined adds a 1-pixel border in it.
    void add(const QString &label, const QColor &colour, qreal fillOpacity = 0.14,
             bool outlined = false);
    // The width the chips take so far, the gap after the last one included.
    int extent() const { return m_x; }

private:
    QPainter &m_painter;
    QRect m_area;
    int m_top;
    Qt::LayoutDirection m_direction;
    QFont m_font;
    int m_x = 0;
};

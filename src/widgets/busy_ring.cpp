/*
 * Steps an angle on a timer that runs between the show and hide events, and paints a three-quarter
 * arc from it.
 */
#include "widgets/busy_ring.h"

#include <QPainter>

BusyRing::BusyRing(int diameter, QWidget *parent) : QWidget(parent), m_diameter(diameter)
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setInterval(40);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Thirty steps of 12 degrees make a turn, about 1.2 seconds.
        m_angle = (m_angle + 12) % 360;
        update();
    });
}

void BusyRing::setColor(const QColor &color)
{
    m_color = color;
    update();
}

QSize BusyRing::sizeHint() const
{
    return {m_diameter, m_diameter};
}

void BusyRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal pen = qMax(2.0, m_diameter / 9.0);
    painter.setPen(QPen(m_color, pen, Qt::SolidLine, Qt::RoundCap));
    // The stroke reaches half its width beyond the box, so this inset keeps it inside the widget.
    const QRectF box = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    // Angles are in sixteenths of a degree, counted anticlockwise; the minus sign makes the ring
    // turn clockwise.
    painter.drawArc(box, -m_angle * 16, 270 * 16);
}

void BusyRing::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer.start();
}

void BusyRing::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

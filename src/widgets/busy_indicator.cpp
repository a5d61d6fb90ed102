/*
 * Turns a three-quarter arc by stepping an angle on a timer and repainting. The timer runs from
 * the show event to the hide event, so a hidden indicator causes no ticks.
 */
#include "widgets/busy_indicator.h"

#include "widgets/app_theme_applier.h"

#include <QPainter>

BusyIndicator::BusyIndicator(int diameter, QWidget *parent) : QWidget(parent), m_diameter(diameter)
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setInterval(40);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Fifteen steps of 24 degrees make a turn, about 600 ms at 40 ms each.
        m_angle = (m_angle + 24) % 360;
        update();
    });
}

void BusyIndicator::setColour(const QColor &colour)
{
    m_colour = colour;
    update();
}

void BusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal pen = qMax(2.0, m_diameter / 10.0);
    // Looked up at each paint, so without a colour of its own the arc takes a new theme at its
    // next repaint.
    const QColor colour =
        m_colour.isValid() ? m_colour : AppThemeApplier::current().scheme.primary;
    painter.setPen(QPen(colour, pen, Qt::SolidLine, Qt::RoundCap));
    const QRectF box = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    painter.drawArc(box, -m_angle * 16, 270 * 16);
}

void BusyIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer.start();
}

void BusyIndicator::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

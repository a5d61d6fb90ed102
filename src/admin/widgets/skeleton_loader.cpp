/*
 * Paints a rounded grey bar that slowly brightens and darkens as a placeholder for content still
 * loading. The first show starts an endless colour animation; each step stores a colour in
 * m_colour and asks for a repaint, which paintEvent() fills the bar with.
 */
#include "admin/widgets/skeleton_loader.h"

#include <QPainter>
#include <QVariantAnimation>

namespace admin {

SkeletonLoader::SkeletonLoader(int width, int height, int cornerRadius, QWidget *parent)
    : QWidget(parent), m_radius(cornerRadius), m_colour(0xFFE0E0E0)
{
    setFixedHeight(height);
    // A negative width means no fixed width: the bar then takes the room its layout gives. Zero
    // counts as a fixed width.
    if (width >= 0)
        setFixedWidth(width);
    else
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

bool SkeletonLoader::isAnimating() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

void SkeletonLoader::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Later shows find the animation already there, so a second one never competes for m_colour.
    if (m_animation)
        return;
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(3000);
    m_animation->setStartValue(QColor(0xFFE0E0E0));
    // The lighter grey sits in the middle and both ends are equal, so the loop restarts without a
    // jump. At 750 of 3000 ms the channel value is about 234, halfway between 224 and 245.
    m_animation->setKeyValueAt(0.5, QColor(0xFFF5F5F5));
    m_animation->setEndValue(QColor(0xFFE0E0E0));
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_colour = v.value<QColor>();
        update();
    });
    m_animation->start();
}

void SkeletonLoader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_colour);
    p.drawRoundedRect(rect(), m_radius, m_radius);
}

} // namespace admin

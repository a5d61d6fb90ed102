/*
 * Runs a number towards a target through one QVariantAnimation and reports each step by signal.
 * Steps update the value, and the finish sets it to the target exactly before emitting settled().
 * jumpTo() stops a run and never emits settled().
 */
#include "widgets/motion.h"

#include "widgets/reduced_motion.h"

#include <QVariantAnimation>

MotionValue::MotionValue(int durationMs, QEasingCurve curve, QObject *parent, qreal initial)
    : QObject(parent), m_animation(new QVariantAnimation(this)), m_duration(durationMs),
      m_value(initial), m_target(initial)
{
    m_animation->setDuration(durationMs);
    m_animation->setEasingCurve(curve);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_value = v.toReal();
        Q_EMIT valueChanged(m_value);
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        m_value = m_target;
        Q_EMIT valueChanged(m_value);
        Q_EMIT settled();
    });
}

void MotionValue::animateTo(qreal target)
{
    // Idle at the target already: nothing is emitted, not even settled(). A running change passes
    // on even when its value equals target, since it may be heading elsewhere.
    if (m_animation->state() != QAbstractAnimation::Running && target == m_value) {
        m_target = target;
        return;
    }
    m_animation->stop();
    m_target = target;
    if (reducedMotion() || m_duration <= 0) {
        m_value = target;
        Q_EMIT valueChanged(m_value);
        Q_EMIT settled();
        return;
    }
    m_animation->setStartValue(m_value);
    m_animation->setEndValue(target);
    m_animation->start();
}

void MotionValue::jumpTo(qreal value)
{
    m_animation->stop();
    m_target = value;
    if (m_value == value)
        return;
    m_value = value;
    Q_EMIT valueChanged(m_value);
}

bool MotionValue::isRunning() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

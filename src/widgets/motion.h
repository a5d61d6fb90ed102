// A number that eases from where it is to a target over a fixed time, or jumps there at once
// when the platform asks for reduced motion. Painted controls keep one per changing look (press,
// selection, entrance) and read value() when they paint.
#pragma once

#include <QEasingCurve>
#include <QObject>

class QVariantAnimation;

class MotionValue : public QObject
{
    Q_OBJECT
public:
    MotionValue(int durationMs, QEasingCurve curve, QObject *parent, qreal initial = 0);

    qreal value() const { return m_value; }
    qreal target() const { return m_target; }
    // Starts easing towards target; under reduced motion the value is there at once.
    void animateTo(qreal target);
    // Sets the value at once, stopping a running change.
    void jumpTo(qreal value);
    bool isRunning() const;
    int duration() const { return m_duration; }

Q_SIGNALS:
    void valueChanged(qreal value);
    // The value reached its target (at once or at the end of the change).
    void settled();

private:
    QVariantAnimation *m_animation;
    int m_duration;
    qreal m_value;
    qreal m_target;
};

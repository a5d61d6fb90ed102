/*
 * Hides a theme switch behind a fading picture of each window. coverShownWindows() must run before
 * the new theme is applied, because the constructor grabs the window as it looks at that moment.
 * The fade then runs from 1 to 0, each value triggers a repaint, and the cover deletes itself when
 * the value settles or the window is resized.
 */
#include "widgets/theme_cross_fade.h"

#include "widgets/motion.h"
#include "widgets/reduced_motion.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

int ThemeCrossFade::coverShownWindows()
{
    if (reducedMotion())
        return 0;
    int covered = 0;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->windowType() == Qt::Popup ||
            window->windowType() == Qt::ToolTip || window->size().isEmpty())
            continue;
        // A change during a change: the picture of the half-faded window is the old look.
        for (ThemeCrossFade *running : window->findChildren<ThemeCrossFade *>(
                 QString(), Qt::FindDirectChildrenOnly))
            running->deleteLater();
        // The window owns the cover. An older cover is still there, since deleteLater() waits for
        // the event loop, so it is part of the new picture.
        new ThemeCrossFade(window);
        ++covered;
    }
    return covered;
}

// The grab runs before show(), so the cover is not in its own picture.
ThemeCrossFade::ThemeCrossFade(QWidget *window)
    : QWidget(window), m_before(window->grab()),
      m_fade(new MotionValue(kDurationMs, QEasingCurve::InOutQuad, this, 1.0))
{
    setObjectName(QStringLiteral("themeCrossFade"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(window->rect());
    window->installEventFilter(this);
    connect(m_fade, &MotionValue::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_fade, &MotionValue::settled, this, &QObject::deleteLater);
    show();
    raise();
    m_fade->animateTo(0);
}

qreal ThemeCrossFade::opacity() const
{
    return m_fade->value();
}

bool ThemeCrossFade::isRunning() const
{
    return m_fade->isRunning();
}

void ThemeCrossFade::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(m_fade->value());
    painter.drawPixmap(rect(), m_before);
}

bool ThemeCrossFade::eventFilter(QObject *watched, QEvent *event)
{
    // A window resized mid-change shows its new layout at once.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        deleteLater();
    return QWidget::eventFilter(watched, event);
}

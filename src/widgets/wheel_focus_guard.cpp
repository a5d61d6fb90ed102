#include "widgets/wheel_focus_guard.h"

// Value controls never take the wheel, focused or not: a province picked with the mouse kept
// focus, and the next notches turned it into another one that was saved. The page scrolls
// instead; a combo box's open list is a window of its own and scrolls as usual.

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

bool isValueControl(const QWidget *widget)
{
    // A scroll bar is what the wheel is for.
    if (qobject_cast<const QScrollBar *>(widget))
        return false;
    return qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
        || qobject_cast<const QAbstractSlider *>(widget);
}

// The scroll area whose page holds the control: the nearest one in the same window.
QAbstractScrollArea *pageScrollArea(QWidget *control)
{
    for (QWidget *w = control->parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w); area && area->viewport()
            && area->viewport()->isAncestorOf(control))
            return area;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

class Filter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish) {
            // A wheel turn must not give focus either, or the next notch would change the value.
            auto *widget = qobject_cast<QWidget *>(watched);
            if (widget && isValueControl(widget) && (widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
                widget->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (event->type() != QEvent::Wheel || !watched->isWidgetType())
            return false;
        QWidget *control = WheelFocusGuard::valueControlAt(static_cast<QWidget *>(watched));
        if (!control)
            return false;

        // The page scrolls instead; the control never sees the wheel.
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (QAbstractScrollArea *area = pageScrollArea(control)) {
            QWidget *viewport = area->viewport();
            const QPointF at = viewport->mapFromGlobal(wheel->globalPosition());
            QWheelEvent forwarded(at, wheel->globalPosition(), wheel->pixelDelta(),
                                  wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                                  wheel->phase(), wheel->inverted(), wheel->source(),
                                  wheel->pointingDevice());
            QCoreApplication::sendEvent(viewport, &forwarded);
        }
        wheel->accept();
        return true;
    }
};

} // namespace

namespace WheelFocusGuard {

void install()
{
    static QPointer<Filter> installed;
    if (installed || !qApp)
        return;
    installed = new Filter(qApp);
    qApp->installEventFilter(installed);
    // Controls polished before the filter came keep their policy otherwise.
    for (QWidget *widget : QApplication::allWidgets()) {
        if (isValueControl(widget) && (widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
    }
}

QWidget *valueControlAt(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (isValueControl(w))
            return w;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

} // namespace WheelFocusGuard

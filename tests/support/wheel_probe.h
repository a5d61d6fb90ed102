// Turns the mouse wheel over widgets as a person would: the event goes to the deepest widget
// under the pointer and, while nobody accepts it, on to its parents, as the platform's own
// wheel events do. Header only: the support library links no widgets.
#pragma once

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QPointer>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QWheelEvent>
#include <QWidget>

namespace WheelProbe {

// One notch (120 eighths of a degree), downwards by default, at pos in widget's coordinates.
inline void turn(QWidget *widget, QPoint pos, int delta = -120)
{
    const QPoint global = widget->mapToGlobal(pos);
    QWidget *target = widget->window()->childAt(widget->window()->mapFromGlobal(global));
    if (!target)
        target = widget;
    for (QWidget *w = target; w; w = w->parentWidget()) {
        QWheelEvent event(QPointF(w->mapFromGlobal(global)), QPointF(global), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        event.ignore();
        QApplication::sendEvent(w, &event);
        if (event.isAccepted() || w->isWindow())
            break;
    }
}

inline void turn(QWidget *widget, int delta = -120)
{
    turn(widget, widget->rect().center(), delta);
}

// The controls whose value a wheel could change: combo boxes, spin boxes and date fields,
// sliders (scroll bars are what the wheel is for).
inline QList<QWidget *> valueControls(QWidget *root)
{
    QList<QWidget *> found;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (qobject_cast<QScrollBar *>(w))
            continue;
        if (qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w)
            || qobject_cast<QAbstractSlider *>(w))
            found << w;
    }
    return found;
}

// What a wheel would change, as text.
inline QString valueOf(const QWidget *control)
{
    if (auto *box = qobject_cast<const QComboBox *>(control))
        return QString::number(box->currentIndex()) + QLatin1Char(':') + box->currentText();
    if (auto *spin = qobject_cast<const QAbstractSpinBox *>(control))
        return spin->text();
    if (auto *slider = qobject_cast<const QAbstractSlider *>(control))
        return QString::number(slider->value());
    return {};
}

struct Sweep
{
    int controls = 0;        // visible value controls wheeled over
    QStringList changed;     // "objectName: before -> after" of every value a wheel changed
    bool pageScrolled = false;
};

// Brings each visible value control under root into view in turn, wheels down and up over it
// and notes every value of every control that changed meanwhile.
inline Sweep sweep(QWidget *root)
{
    Sweep result;
    // A control the form threw away and made anew (as a changed menu may) counts as changed.
    QList<QPointer<QWidget>> controls;
    for (QWidget *c : valueControls(root))
        controls << c;
    const auto values = [&] {
        QStringList all;
        for (const QPointer<QWidget> &c : controls)
            all << (c ? valueOf(c) : QStringLiteral("(rebuilt)"));
        return all;
    };
    const auto names = [&] {
        QStringList all;
        for (const QPointer<QWidget> &c : controls)
            all << (c ? c->objectName() : QString());
        return all;
    };
    for (const QPointer<QWidget> &control : controls) {
        if (!control || !control->isVisibleTo(root))
            continue;
        ++result.controls;
        QPointer<QScrollArea> area;
        for (QWidget *w = control->parentWidget(); w && !area; w = w->parentWidget())
            area = qobject_cast<QScrollArea *>(w);
        const bool scrolls = area;
        // One notch each way, each checked: a pair could cancel out.
        for (const int delta : {-120, 120}) {
            if (area)
                area->ensureWidgetVisible(control, 0, 0);
            QApplication::processEvents();
            if (!control || (scrolls && !area))
                break;
            const QStringList before = values();
            const QStringList named = names();
            const int at = area ? area->verticalScrollBar()->value() : 0;
            turn(control, delta);
            QApplication::processEvents();
            if (area && area->verticalScrollBar()->value() != at)
                result.pageScrolled = true;
            const QStringList after = values();
            for (qsizetype i = 0; i < controls.size(); ++i) {
                if (before.at(i) != after.at(i))
                    result.changed << named.at(i) + QStringLiteral(": ")
                                          + before.at(i) + QStringLiteral(" -> ") + after.at(i);
            }
        }
    }
    return result;
}

} // namespace WheelProbe

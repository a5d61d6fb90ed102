/*
 * Measures a widget by the window that holds it and turns that width into a size class; null gives
 * 0.
 */
#include "widgets/responsive_of.h"

#include <QWidget>

namespace ResponsiveOf {

qreal windowWidth(const QWidget *widget)
{
    if (!widget)
        return 0;
    const QWidget *window = widget->window();
    return window ? window->width() : widget->width();
}

Responsive of(const QWidget *widget)
{
    return Responsive::forWidth(windowWidth(widget));
}

} // namespace ResponsiveOf

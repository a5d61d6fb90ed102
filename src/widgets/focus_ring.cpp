/*
 * Tests the widget's own focus and its window's keyboard mark; widget must not be null.
 */
#include "widgets/focus_ring.h"

#include <QWidget>

bool showsFocusRing(const QWidget *widget)
{
    return widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

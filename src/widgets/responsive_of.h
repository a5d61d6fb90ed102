// The size class and width a screen lays itself out by: those of the window it is shown in.
#pragma once

#include "utils/responsive.h"

class QWidget;

namespace ResponsiveOf {

// Logical width of the widget's window (the widget's own width before it has one).
qreal windowWidth(const QWidget *widget);
Responsive of(const QWidget *widget);

} // namespace ResponsiveOf

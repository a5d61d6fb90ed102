// Value controls (combo boxes, spin boxes, date and time fields, sliders) never take the mouse
// wheel, focused or not: a wheel turn meant to scroll a long form would otherwise change the
// control under the pointer (a province picked with the mouse kept focus, and the next notches
// turned it into another one that was saved). The page scrolls instead. A combo box's open
// list is a window of its own and scrolls as usual. One filter on the application serves
// every window, dialogs included.
#pragma once

class QWidget;

namespace WheelFocusGuard {

// Installs the filter on the running QApplication; a second call changes nothing.
void install();

// The value control that a wheel over `widget` would change (the widget itself or the control
// it is part of, such as a spin box's line edit), or nullptr when it is none.
QWidget *valueControlAt(QWidget *widget);

} // namespace WheelFocusGuard

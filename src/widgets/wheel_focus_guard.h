// Value controls (combo boxes, spin boxes, date fields, sliders) take the mouse wheel only
// while they have focus, given by a click or the keyboard. Without it a wheel turn meant to
// scroll a long form would change whatever control passed under the pointer, and some of
// those save at once. One filter on the application serves every window, dialogs included.
#pragma once

class QWidget;

namespace WheelFocusGuard {

// Installs the filter on the running QApplication; a second call changes nothing.
void install();

// The value control that a wheel over `widget` would change (the widget itself or the control
// it is part of, such as a spin box's line edit), or nullptr when it is none.
QWidget *valueControlAt(QWidget *widget);

} // namespace WheelFocusGuard

// When a painted control shows its keyboard-focus ring: only while it has focus that came from
// the keyboard. A sheet or dialog that opens gives its first control focus, and a tap focuses
// what it taps; neither should draw a ring. Qt marks a window once Tab or a shortcut moved
// focus in it and clears the mark on a mouse press.
#pragma once

class QWidget;

bool showsFocusRing(const QWidget *widget);

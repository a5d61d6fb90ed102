// Frameless windows of ours leave parts of themselves transparent: the shadow band above a
// sheet, the margin around a rounded dialog. Where no compositor blends windows (X11 without a
// compositing manager) those parts show black: a black band above every sheet, a black frame
// around every dialog. Such a window paints what its application window shows behind it into
// those parts first, so it looks the same with a compositor or without one.
#pragma once

#include <QEvent>
#include <QPixmap>

class QWidget;

namespace WindowBackdrop {

// The part of window that lies under overlay (a window of its own), in overlay's coordinates,
// as window is drawn now, its dimming barrier included. Transparent where overlay reaches past
// window.
QPixmap behind(const QWidget *overlay, QWidget *window);

// Whether an event of the window changes how it looks as a whole (palette, style, language,
// direction, size: a page laid out anew), so that a backdrop taken of it is stale.
bool changesLook(QEvent::Type type);

} // namespace WindowBackdrop

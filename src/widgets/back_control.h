// The one back control of every page's bar: a chevron pointing to the start side (left in
// English, right in Dari and Pashto) in the bar's foreground colour, so sibling pages do not
// switch between a chevron, an arrow and the platform's small triangle.
#pragma once

#include <QColor>

class QAbstractButton;

namespace BackControl {

constexpr int kGlyphSize = 24;

// Gives button the back glyph and its 24-pixel size, mirrored while the button is laid out
// right to left (now and after every change of direction).
void apply(QAbstractButton *button, const QColor &colour);

} // namespace BackControl

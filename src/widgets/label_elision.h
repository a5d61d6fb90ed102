// One-line labels that are given less room than their text end in an ellipsis at the text's
// logical end instead of being clipped. A label clips at whichever edge its alignment leaves
// the overflow on, which for right-to-left text is often its first letters ("ومان چک" for
// "تومان چک"). The label's text stays as it was set; only the painting changes. A label that
// paints elided carries the property "shownText" with the text on screen, empty otherwise.
#pragma once

#include <Qt>

class QFontMetrics;
class QString;

namespace LabelElision {

// The text as it fits in width: unchanged when it fits, else its logical start followed by
// "…". Never wider than width (a lone "…" or nothing when even that does not fit).
QString fitted(const QString &text, const QFontMetrics &metrics, int width);

// Watches every label of the application from now on, and has the application's style elide
// the one-line texts it draws (buttons, check boxes, combo boxes) the same way; a second call
// changes nothing.
void install();

} // namespace LabelElision

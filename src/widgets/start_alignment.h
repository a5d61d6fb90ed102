// Aligns a label to the start side of its layout direction, whatever script its text is in.
// QLabel otherwise picks the side from the text itself, so a Latin name in a right-to-left
// screen would hang at the left edge.
#pragma once

#include <Qt>

class QLabel;

namespace StartAlignment {

// Applies now and again whenever the label's layout direction changes.
void apply(QLabel *label, Qt::Alignment vertical = Qt::AlignVCenter);

} // namespace StartAlignment

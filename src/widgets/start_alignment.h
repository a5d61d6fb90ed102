// Aligns a label to the start side of its layout direction, whatever script its text is in.
// QLabel otherwise picks the side from the text itself, so a Latin name in a right-to-left
// screen would hang at the left edge.
//
// It also keeps room inside the label at both ends for glyphs that reach past their advance:
// a final Arabic letter (heh, yeh, a closing guillemet) overhangs the line's left end by a few
// pixels, so a full right-to-left line would lose part of its last letter at the label's edge.
#pragma once

#include <Qt>

class QFont;
class QLabel;

namespace StartAlignment {

// Applies now and again whenever the label's layout direction or font changes.
void apply(QLabel *label, Qt::Alignment vertical = Qt::AlignVCenter);

// Room, in pixels, that a line's end needs for an overhanging glyph of the font.
int overhangRoom(const QFont &font);

} // namespace StartAlignment

// Layouts settled before a window is painted.
//
// A change deep in a page (a row shown, a text grown) lays out only the widget that holds it at
// the event loop's next turn; that widget's new size asks its parent for a layout in the turn
// after, and so on up to the scroll area, one turn a level. The paint the change queued comes in
// the first of those turns, so the page was shown for a frame or more with the new rows squeezed
// into the old heights, overlapping, and painted again at each level.
#pragma once

namespace SettledLayouts {

// Before the first window is painted: from then on, a window's paint first runs the layouts that
// were asked for, and those that they ask for in turn.
void beforeEachPaint();

// Runs now the layouts asked for, and those they ask for in turn (a bounded number of rounds, so
// that two layouts that keep asking for each other cannot hold the window).
void settle();

} // namespace SettledLayouts

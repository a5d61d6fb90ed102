// The toolkit's helper threads.
//
// Qt 6.4's raster engine cuts every fill of more than 96 spans (a card, a page's background)
// into slices and hands them to Qt's global thread pool, up to one thread per core, while the
// window's thread waits for them all. Waking that many threads for microseconds of work each
// costs more than the slices save: with eight of them the home's first figures came a tenth later
// than with one, and a start slower by a third was five times as common. The application's own
// jobs run on a pool of their own (Background::pool), so one helper serves the toolkit.
#pragma once

namespace ToolkitThreads {

// Before the first window is painted.
void keepFillsOnOneHelper();

} // namespace ToolkitThreads

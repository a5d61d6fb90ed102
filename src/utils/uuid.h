// Identifier generation. Rows and outbox operations use time-ordered UUIDs (version 7):
// their text order follows creation order, also within one millisecond, so listing
// operations by id keeps the order in which they were made.
#pragma once

#include <QString>

namespace Uuid {

// A version-7 UUID in lower-case 8-4-4-4-12 form. Monotonic within the process: a later
// call never yields a smaller text, even within one millisecond or if the clock steps back.
QString v7();

// A random (version 4) UUID in lower-case 8-4-4-4-12 form.
QString v4();

} // namespace Uuid

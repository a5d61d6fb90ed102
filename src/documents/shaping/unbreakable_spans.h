// Stretches of a text that a reader must get whole and in the order they were typed: e-mail
// addresses and phone numbers ("+93 799 123 456"). A line breaks only around them, and inside
// a right-to-left line they stay one left-to-right run, so a number's groups are not reversed.
#pragma once

#include <QList>
#include <QString>

namespace UnbreakableSpans {

struct Span
{
    qsizetype start = 0; // in UTF-16 code units
    qsizetype end = 0;   // one past the last
};

// The spans in text order, none overlapping.
QList<Span> find(const QString &text);

} // namespace UnbreakableSpans

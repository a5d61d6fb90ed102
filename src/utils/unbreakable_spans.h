// Stretches of a text that a reader must get whole and in the order they were typed: e-mail
// addresses and phone numbers ("+93 799 123 456"), and on screen amounts too ("-1,250.50"). A
// line breaks only around them, and inside a right-to-left line they stay one left-to-right
// run, so a number's groups are not reversed.
#pragma once

#include <QList>
#include <QString>

namespace UnbreakableSpans {

struct Span
{
    qsizetype start = 0; // in UTF-16 code units
    qsizetype end = 0;   // one past the last
};

// The spans in text order, none overlapping. With `amounts`, also each number that carries a
// sign or a thousands or decimal separator (documents order their numbers themselves and leave
// them out; a screen's bidi would put a minus sign at the wrong end).
QList<Span> find(const QString &text, bool amounts = false);

} // namespace UnbreakableSpans

// A run of text set apart from the sentence around it (first-strong isolate, U+2068 … U+2069),
// so that its own direction cannot reorder its neighbours: the quotes around a Latin name in
// a Persian sentence stay around it.
#pragma once

#include <QChar>
#include <QString>

namespace BidiText {

inline QString isolated(const QString &text)
{
    return QChar(0x2068) + text + QChar(0x2069);
}

// Typed text (a note, an address, a name) as a screen shows it: each e-mail address, phone
// number and amount in it is one left-to-right isolate (U+2066 … U+2069) whose blanks do not
// break, so a phone number inside a Persian note reads in the order it was typed and a line
// wraps only around it. Everything else is left as it is.
QString withTypedRuns(const QString &text);

} // namespace BidiText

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

} // namespace BidiText

#pragma once

#include <QList>
#include <QString>

// Script and direction of one code point, as HarfBuzz's Unicode data gives them.
struct HarfBuzzScriptProperties
{
    quint32 scriptTag = 0; // ISO 15924, four ASCII letters packed big-endian
    bool rightToLeft = false;
    bool common = false;    // "Zyyy"
    bool inherited = false; // "Zinh"
    bool unknown = false;   // "Zzzz"
};

namespace HarfBuzzUnicodeProperties {

HarfBuzzScriptProperties ofRune(char32_t codePoint);

// Whether the first code point of a script other than common, inherited or unknown is of a
// right-to-left script; no when there is none.
bool firstStrongIsRightToLeft(const QString &text);

// The code points of a UTF-16 text; a lone surrogate stands for itself.
QList<char32_t> codePoints(const QString &text);

// The text's grapheme clusters in order, so that a cut never falls inside one.
QList<QString> graphemes(const QString &text);

} // namespace HarfBuzzUnicodeProperties

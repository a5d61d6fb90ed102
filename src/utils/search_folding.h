// One form of a text for search and duplicate checks. Windows keyboards and pasted texts give
// Arabic yeh and kaf where a Dari keyboard gives Persian ones, tatweel stretches a word, zero-
// width joiners and direction marks hide inside names, and a number comes in Latin, Persian or
// Arabic-Indic digits: "كريمي" and "کریمی" are one name to the person searching. Stored and
// shown texts never change; only the two sides of a comparison are folded.
#pragma once

#include <QString>

namespace SearchFolding {

// ي and ى become ی, ك becomes ک, tatweel and zero-width and direction marks go, Persian and
// Arabic-Indic digits become Latin ones, and letters are case-folded.
QString fold(const QString &text);

// Whether the folded text holds the folded query (an empty query is in every text).
bool contains(const QString &text, const QString &query);

// Whether two texts are the same once folded.
bool same(const QString &a, const QString &b);

} // namespace SearchFolding

#pragma once

#include <QByteArray>
#include <QSet>

// The glyphs a document uses of one TrueType font, as a font file of its own: glyph ids stay
// as they are (the unused ones are left empty), so the text already written and its
// character map stay right; layout, hinting, naming and mapping tables, which a PDF reader
// does not use, are dropped. An empty result means the font could not be cut down and is embedded whole.
namespace FontSubset {

QByteArray subset(const QByteArray &fontFile, const QSet<quint32> &glyphIds);

// The six capital letters that name a subset in the PDF ("ABCDEF+Name"), the same for the
// same glyphs.
QByteArray tag(const QSet<quint32> &glyphIds);

} // namespace FontSubset

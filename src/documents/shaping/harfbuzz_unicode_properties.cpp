/*
 * Gives each code point its script and direction from HarfBuzz's Unicode data, and cuts UTF-16
 * text into code points or grapheme clusters. The direction test decodes the text and then looks
 * up one code point after another. Clusters come from Qt's boundary finder instead, so they don't
 * depend on the script lookup.
 */
#include "documents/shaping/harfbuzz_unicode_properties.h"

#include <QTextBoundaryFinder>

#include <hb.h>

namespace {

// Packs as ISO 15924 tags are packed, so 'Zyyy' is 0x5A797979 and compares directly with
// HarfBuzz's value. The quint8 casts keep a negative char from spreading its sign bits.
constexpr quint32 tag(char a, char b, char c, char d)
{
    return (quint32(quint8(a)) << 24) | (quint32(quint8(b)) << 16) | (quint32(quint8(c)) << 8)
           | quint32(quint8(d));
}

constexpr quint32 commonTag = tag('Z', 'y', 'y', 'y');
constexpr quint32 inheritedTag = tag('Z', 'i', 'n', 'h');
constexpr quint32 unknownTag = tag('Z', 'z', 'z', 'z');

hb_unicode_funcs_t *unicodeFunctions()
{
    static hb_unicode_funcs_t *const functions = hb_unicode_funcs_get_default();
    return functions;
}

} // namespace

namespace HarfBuzzUnicodeProperties {

HarfBuzzScriptProperties ofRune(char32_t codePoint)
{
    const hb_script_t script = hb_unicode_script(unicodeFunctions(), codePoint);
    HarfBuzzScriptProperties properties;
    properties.scriptTag = hb_script_to_iso15924_tag(script);
    properties.rightToLeft = hb_script_get_horizontal_direction(script) == HB_DIRECTION_RTL;
    properties.common = properties.scriptTag == commonTag;
    properties.inherited = properties.scriptTag == inheritedTag;
    properties.unknown = properties.scriptTag == unknownTag;
    return properties;
}

QList<char32_t> codePoints(const QString &text)
{
    QList<char32_t> result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A pair such as D83D DE00 becomes the single entry U+1F600 and its second half is
        // skipped. A high surrogate at the very end fails the bounds test and is kept alone.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            result.append(QChar::surrogateToUcs4(c, text.at(i + 1)));
            ++i;
        } else {
            result.append(c.unicode());
        }
    }
    return result;
}

bool firstStrongIsRightToLeft(const QString &text)
{
    // Digits, spaces and punctuation are of common script and are passed over, so "12 " before an
    // Arabic word still gives right to left.
    for (const char32_t codePoint : codePoints(text)) {
        const HarfBuzzScriptProperties properties = ofRune(codePoint);
        if (!properties.common && !properties.inherited && !properties.unknown)
            return properties.rightToLeft;
    }
    return false;
}

QList<QString> graphemes(const QString &text)
{
    QList<QString> clusters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = finder.toNextBoundary();
        // The finder returns -1 when it has no further boundary; taking the rest of the text then
        // keeps the loop moving forward.
        if (end <= start)
            end = text.size();
        clusters.append(text.mid(start, end - start));
        start = end;
    }
    return clusters;
}

} // namespace HarfBuzzUnicodeProperties

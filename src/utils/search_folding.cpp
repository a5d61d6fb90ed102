#include "utils/search_folding.h"

namespace SearchFolding {

namespace {

bool isInvisibleMark(char16_t u)
{
    // Zero-width space, non-joiner, joiner, left-to-right and right-to-left marks, the Arabic
    // letter mark, the bidirectional embeddings, overrides and isolates, word joiner and BOM.
    return (u >= 0x200B && u <= 0x200F) || u == 0x061C || (u >= 0x202A && u <= 0x202E) ||
           (u >= 0x2066 && u <= 0x2069) || u == 0x2060 || u == 0xFEFF;
}

} // namespace

QString fold(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 0x0640 || isInvisibleMark(u))
            continue;
        if (u == 0x064A || u == 0x0649)
            out.append(QChar(0x06CC));
        else if (u == 0x0643)
            out.append(QChar(0x06A9));
        else if (u >= 0x06F0 && u <= 0x06F9)
            out.append(QChar(u'0' + (u - 0x06F0)));
        else if (u >= 0x0660 && u <= 0x0669)
            out.append(QChar(u'0' + (u - 0x0660)));
        else
            out.append(c);
    }
    return out.toCaseFolded();
}

bool contains(const QString &text, const QString &query)
{
    return fold(text).contains(fold(query));
}

bool same(const QString &a, const QString &b)
{
    return fold(a) == fold(b);
}

} // namespace SearchFolding

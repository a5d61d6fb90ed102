/*
 * Works one QChar at a time in layers: flatten collapses breaks, typedForm drops the remaining
 * controls from its result, and clean trims that. isBreakOrTab decides for all of them which
 * controls become a space.
 */
#include "utils/single_line_text.h"

namespace SingleLineText {

namespace {

bool isBreakOrTab(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case u'\t':
    case 0x000B:
    case 0x000C:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

} // namespace

QString flatten(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool inRun = false;
    for (QChar c : text) {
        if (isBreakOrTab(c)) {
            if (!inRun)
                out.append(QLatin1Char(' '));
            inRun = true;
            continue;
        }
        inRun = false;
        out.append(c);
    }
    return out;
}

QString clean(const QString &text)
{
    return typedForm(text).trimmed();
}

bool hasControlCharacter(const QString &text)
{
    for (QChar c : text) {
        if (!isBreakOrTab(c) && c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

QString typedForm(const QString &text)
{
    // Flattening has to come first: line feeds and tabs are Other_Control too, so removing
    // controls first would turn "a\nb" into "ab" instead of "a b".
    QString out = flatten(text);
    out.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    return out;
}

} // namespace SingleLineText

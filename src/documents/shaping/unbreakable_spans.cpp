#include "documents/shaping/unbreakable_spans.h"

#include <QRegularExpression>

namespace UnbreakableSpans {

QList<Span> find(const QString &text)
{
    // Digits in Latin, Persian or Arabic-Indic form, groups apart by one blank or "-": a phone
    // number has at least seven digits, so dates, counts and amounts are left alone.
    static const QRegularExpression pattern(QStringLiteral(
        "[A-Za-z0-9._%+\\-]+@[A-Za-z0-9\\-]+(?:\\.[A-Za-z0-9\\-]+)+"
        "|\\+?[0-9\\x{06F0}-\\x{06F9}\\x{0660}-\\x{0669}]+(?:[ \\-][0-9\\x{06F0}-\\x{06F9}\\x{0660}-\\x{0669}]+)+"));
    QList<Span> spans;
    if (!text.contains(QLatin1Char('@')) && !text.contains(QLatin1Char(' ')) && !text.contains(QLatin1Char('-')))
        return spans;
    auto matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QString found = match.captured();
        if (!found.contains(QLatin1Char('@'))) {
            int digits = 0;
            for (QChar c : found)
                digits += c.isDigit();
            if (digits < 7)
                continue;
        }
        spans.append({match.capturedStart(), match.capturedEnd()});
    }
    return spans;
}

} // namespace UnbreakableSpans

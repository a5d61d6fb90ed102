#include "utils/unbreakable_spans.h"

#include <QRegularExpression>

#include <algorithm>

namespace UnbreakableSpans {

namespace {

QList<Span> addressesAndPhones(const QString &text)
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

} // namespace

QList<Span> find(const QString &text, bool amounts)
{
    QList<Span> spans = addressesAndPhones(text);
    if (!amounts)
        return spans;
    // A number not inside a word, with its sign and its separators (Latin, or the Arabic
    // thousands and decimal signs).
    static const QRegularExpression amount(QStringLiteral(
        "(?<![\\p{L}\\p{N}.,\\x{066B}\\x{066C}])[-+\\x{2212}]?[0-9\\x{06F0}-\\x{06F9}\\x{0660}-\\x{0669}]+"
        "(?:[.,\\x{066B}\\x{066C}][0-9\\x{06F0}-\\x{06F9}\\x{0660}-\\x{0669}]+)*"));
    const qsizetype before = spans.size();
    auto matches = amount.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QString found = match.captured();
        const bool sign = !found.front().isDigit();
        const bool separated =
            std::any_of(found.cbegin() + 1, found.cend(), [](QChar c) { return !c.isDigit(); });
        if (!sign && !separated)
            continue; // a plain count reads the same either way
        const Span span{match.capturedStart(), match.capturedEnd()};
        const bool taken = std::any_of(spans.cbegin(), spans.cbegin() + before, [&span](const Span &other) {
            return span.start < other.end && other.start < span.end;
        });
        if (!taken)
            spans.append(span);
    }
    std::sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.start < b.start; });
    return spans;
}

} // namespace UnbreakableSpans

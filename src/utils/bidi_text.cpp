/*
 * Copies the text span by span: what lies between the found spans goes over unchanged, and each
 * span is wrapped in an isolate pair with its spaces turned into U+00A0.
 */
#include "utils/bidi_text.h"

#include "utils/unbreakable_spans.h"

namespace BidiText {

QString withTypedRuns(const QString &text)
{
    const QList<UnbreakableSpans::Span> spans = UnbreakableSpans::find(text, true);
    if (spans.isEmpty())
        return text;
    QString out;
    out.reserve(text.size() + 2 * spans.size());
    qsizetype from = 0;
    // The spans must come in ascending order without overlap, since from only moves on to the end
    // of the last one.
    for (const UnbreakableSpans::Span &span : spans) {
        out += QStringView(text).mid(from, span.start - from);
        out += QChar(0x2066);
        for (const QChar c : QStringView(text).mid(span.start, span.end - span.start))
            out += c == QLatin1Char(' ') ? QChar(0x00A0) : c;
        out += QChar(0x2069);
        from = span.end;
    }
    out += QStringView(text).mid(from);
    return out;
}

} // namespace BidiText

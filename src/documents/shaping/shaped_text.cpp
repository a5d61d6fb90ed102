#include "documents/shaping/shaped_text.h"

#include "documents/canvas/page_canvas.h"
#include "documents/shaping/harfbuzz_unicode_properties.h"
#include "documents/shaping/shaped_font.h"
#include "documents/shaping/shaper_errors.h"
#include "utils/unbreakable_spans.h"

#include <algorithm>
#include <cmath>

QString toString(ShapedTextAlign align)
{
    switch (align) {
    case ShapedTextAlign::Start:
        return QStringLiteral("ShapedTextAlign.start");
    case ShapedTextAlign::Center:
        return QStringLiteral("ShapedTextAlign.center");
    case ShapedTextAlign::End:
        return QStringLiteral("ShapedTextAlign.end");
    }
    return {};
}

QString toString(ShapedTextDirection direction)
{
    switch (direction) {
    case ShapedTextDirection::Auto:
        return QStringLiteral("ShapedTextDirection.auto");
    case ShapedTextDirection::LeftToRight:
        return QStringLiteral("ShapedTextDirection.leftToRight");
    case ShapedTextDirection::RightToLeft:
        return QStringLiteral("ShapedTextDirection.rightToLeft");
    }
    return {};
}

QList<const ShapedFont *> ShapedTextStyle::fonts() const
{
    QList<const ShapedFont *> result;
    if (primaryFont)
        result.append(primaryFont);
    result.append(fallbackFonts);
    return result;
}

namespace {

bool isWhitespace(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
           || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F
           || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

bool isWhitespace(QChar c)
{
    return isWhitespace(char32_t(c.unicode()));
}

QString trimEnd(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && isWhitespace(text.at(end - 1)))
        --end;
    return text.left(end);
}

QString trimStart(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && isWhitespace(text.at(start)))
        ++start;
    return text.mid(start);
}

bool allWhitespace(const QString &text)
{
    for (QChar c : text) {
        if (!isWhitespace(c))
            return false;
    }
    return true;
}

// Runs of whitespace and runs of everything else, alternating; the blanks inside an
// unbreakable span (a phone number) belong to it. `whole` marks the tokens holding such a span.
struct Token
{
    QString text;
    bool whole = false;
};

QList<Token> tokens(const QString &text)
{
    const QList<UnbreakableSpans::Span> spans = UnbreakableSpans::find(text);
    QList<Token> result;
    qsizetype start = 0;
    qsizetype span = 0;
    while (start < text.size()) {
        const bool space = isWhitespace(text.at(start));
        qsizetype end = start + 1;
        bool whole = false;
        while (true) {
            while (span < spans.size() && spans.at(span).end <= start)
                ++span;
            for (qsizetype k = span; !space && k < spans.size() && spans.at(k).start < end; ++k) {
                end = std::max(end, spans.at(k).end);
                whole = true;
            }
            if (end < text.size() && isWhitespace(text.at(end)) == space)
                ++end;
            else
                break;
        }
        result.append({text.mid(start, end - start), whole});
        start = end;
    }
    if (result.isEmpty())
        result.append({text, false});
    return result;
}

bool keepsRunFont(char32_t c)
{
    return c == 0x09 || c == 0x0A || c == 0x0D || c == 0x20 || c == 0xA0;
}

bool isDigit(char32_t c)
{
    return (c >= '0' && c <= '9') || (c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9);
}

bool isNumberSeparator(char32_t c)
{
    return c == '.' || c == ',' || c == '/' || c == ':' || c == '-' || c == 0x066B || c == 0x066C;
}

QString fromCodePoints(const QList<char32_t> &codePoints, qsizetype from, qsizetype to)
{
    return QString::fromUcs4(codePoints.constData() + from, to - from);
}

class ShapedTextContext : public SpanContext
{
public:
    ShapedTextContext(int first, int end)
        : first(first)
        , end(end)
    {
    }
    std::unique_ptr<SpanContext> clone() const override
    {
        return std::make_unique<ShapedTextContext>(first, end);
    }
    void apply(const SpanContext &other) override
    {
        const auto &context = static_cast<const ShapedTextContext &>(other);
        first = context.first;
        end = context.end;
    }
    int first;
    int end;
};

// The direction classes of the bidirectional resolution below.
enum class BidiClass : char { Left, Right, Number, Neutral };
using enum BidiClass;

// A number counts as right to left where only the sides matter.
BidiClass strongSide(BidiClass kind)
{
    return kind == Number ? Right : kind;
}

// Each character's own class: digits are numbers, marks take the class of the character
// before them, letters their script's direction, the rest is neutral.
QList<BidiClass> ownClasses(const QList<char32_t> &codePoints,
                            const QList<HarfBuzzScriptProperties> &properties)
{
    const qsizetype count = codePoints.size();
    QList<BidiClass> classes;
    classes.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const char32_t c = codePoints.at(i);
        const HarfBuzzScriptProperties &p = properties.at(i);
        BidiClass kind = Neutral;
        if (isDigit(c))
            kind = Number;
        else if (p.inherited)
            kind = i > 0 ? classes.at(i - 1) : Neutral;
        else if (!p.common)
            kind = p.rightToLeft ? Right : Left; // a character of unknown script reads left to right
        classes.append(kind);
    }
    return classes;
}

// An e-mail address or phone number reads left to right as typed, whatever stands around it:
// its characters count as left-to-right letters.
void markAddressesLeftToRight(const QString &text, const QList<char32_t> &codePoints,
                              const QList<HarfBuzzScriptProperties> &properties,
                              QList<BidiClass> &classes)
{
    const qsizetype count = codePoints.size();
    const QList<UnbreakableSpans::Span> spans = UnbreakableSpans::find(text);
    qsizetype unit = 0;
    qsizetype span = 0;
    for (qsizetype i = 0; i < count && span < spans.size(); ++i) {
        while (span < spans.size() && spans.at(span).end <= unit)
            ++span;
        if (span < spans.size() && spans.at(span).start <= unit && !properties.at(i).inherited)
            classes[i] = Left;
        unit += QChar::requiresSurrogates(codePoints.at(i)) ? 2 : 1;
    }
}

// A separator between two digits belongs to the number ("1,500", "1403/01/05").
void joinNumberSeparators(const QList<char32_t> &codePoints, QList<BidiClass> &classes)
{
    const qsizetype count = codePoints.size();
    for (qsizetype i = 1; i + 1 < count; ++i) {
        if (classes.at(i) == Neutral && isNumberSeparator(codePoints.at(i))
            && classes.at(i - 1) == Number && isDigit(codePoints.at(i + 1)))
            classes[i] = Number;
    }
}

// Numbers after left-to-right letters (or at the start of a left-to-right line) are left to
// right.
void numbersAfterLeftLetters(QList<BidiClass> &classes, BidiClass lineClass)
{
    const qsizetype count = classes.size();
    BidiClass lastStrong = lineClass;
    for (qsizetype i = 0; i < count; ++i) {
        if (classes.at(i) == Left || classes.at(i) == Right)
            lastStrong = classes.at(i);
        else if (classes.at(i) == Number && lastStrong == Left)
            classes[i] = Left;
    }
}

// A pair of brackets takes the direction of what it encloses when the text before it has that
// direction too, else the line's: "Ahmadzai (Kabul)" at the end of a Persian line keeps its
// closing bracket after "Kabul", not at the line's far end.
void resolveBracketPairs(const QList<char32_t> &codePoints, QList<BidiClass> &classes,
                         BidiClass lineClass)
{
    const qsizetype count = codePoints.size();
    const auto closerOf = [](char32_t c) -> char32_t {
        switch (c) {
        case U'(': return U')';
        case U'[': return U']';
        case U'{': return U'}';
        default: return 0;
        }
    };
    QList<std::pair<qsizetype, char32_t>> open; // opening bracket and the closer it waits for
    QList<std::pair<qsizetype, qsizetype>> pairs;
    for (qsizetype i = 0; i < count; ++i) {
        if (classes.at(i) != Neutral)
            continue;
        const char32_t c = codePoints.at(i);
        if (const char32_t closer = closerOf(c)) {
            open.append({i, closer});
            continue;
        }
        for (qsizetype k = open.size() - 1; k >= 0; --k) {
            if (open.at(k).second == c) {
                pairs.append({open.at(k).first, i});
                open.resize(k);
                break;
            }
        }
    }
    std::sort(pairs.begin(), pairs.end());
    for (const auto &[first, last] : pairs) {
        bool same = false;
        bool other = false;
        for (qsizetype k = first + 1; k < last; ++k) {
            if (classes.at(k) == Neutral)
                continue;
            (strongSide(classes.at(k)) == lineClass ? same : other) = true;
        }
        if (same || !other)
            continue; // the line's direction, or nothing strong inside: as any neutral
        BidiClass before = lineClass;
        for (qsizetype k = first - 1; k >= 0; --k) {
            if (classes.at(k) != Neutral) {
                before = strongSide(classes.at(k));
                break;
            }
        }
        if (before != lineClass)
            classes[first] = classes[last] = before;
    }
}

// Neutrals between two strong sides of one direction (a number counts as right to left here)
// take it; otherwise the line's.
void resolveNeutrals(QList<BidiClass> &classes, BidiClass lineClass)
{
    const qsizetype count = classes.size();
    for (qsizetype i = 0; i < count;) {
        if (classes.at(i) != Neutral) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < count && classes.at(end) == Neutral)
            ++end;
        const BidiClass before = i > 0 ? strongSide(classes.at(i - 1)) : lineClass;
        const BidiClass after = end < count ? strongSide(classes.at(end)) : lineClass;
        const BidiClass resolved = before == after ? before : lineClass;
        for (qsizetype k = i; k < end; ++k)
            classes[k] = resolved;
        i = end;
    }
}

} // namespace

ShapedText::ShapedText(QString text, ShapedTextStyle style, QString language,
                       std::optional<int> maximumLines)
    : m_text(withReplacementCharacters(text, style.fonts()))
    , m_style(std::move(style))
    , m_language(std::move(language))
    , m_maximumLines(maximumLines)
{
}

const ShapedFont *ShapedText::fontForRune(char32_t codePoint) const
{
    // Asked for every character: the fonts are walked in place, not copied into a list.
    const ShapedFont *first =
        m_style.primaryFont ? m_style.primaryFont : m_style.fallbackFonts.value(0);
    if (keepsRunFont(codePoint) && first)
        return first;
    if (m_style.primaryFont && m_style.primaryFont->supportsRune(codePoint))
        return m_style.primaryFont;
    for (const ShapedFont *font : m_style.fallbackFonts) {
        if (font->supportsRune(codePoint))
            return font;
    }
    const QList<const ShapedFont *> fonts = m_style.fonts();
    QStringList names;
    for (const ShapedFont *font : fonts)
        names.append(font->name());
    char32_t single[1] = {codePoint};
    throw ShaperStateError(
        QStringLiteral("No configured font supports \"%1\" (U+%2). Fonts checked: %3. Add a font "
                       "containing this glyph to fallbackFonts.")
            .arg(QString::fromUcs4(single, 1),
                 QString::number(quint32(codePoint), 16).toUpper().rightJustified(4, QLatin1Char('0')),
                 names.join(QStringLiteral(", ")))
            .toStdString());
}

QList<ShapedText::SourceRun> ShapedText::segment(const QString &text, bool lineRightToLeft) const
{
    // Directions are resolved the way the Unicode bidirectional algorithm resolves one
    // paragraph without embeddings: marks take the class of the character before them; a
    // number after left-to-right letters is left to right, any other number stays a number
    // (kept left to right inside, placed as right-to-left text places it); white space and
    // punctuation between two letters of one direction take that direction, and between two
    // directions the line's. So brackets and spaces at the border of a Latin stretch in a
    // Persian line (or the other way round) stand on the side the reader expects, and
    // right-to-left runs mirror their brackets.
    const QList<char32_t> codePoints = HarfBuzzUnicodeProperties::codePoints(text);
    const qsizetype count = codePoints.size();
    QList<HarfBuzzScriptProperties> properties;
    properties.reserve(count);
    for (const char32_t c : codePoints)
        properties.append(HarfBuzzUnicodeProperties::ofRune(c));
    QList<BidiClass> classes = ownClasses(codePoints, properties);
    markAddressesLeftToRight(text, codePoints, properties, classes);
    joinNumberSeparators(codePoints, classes);
    const BidiClass lineClass = lineRightToLeft ? Right : Left;
    numbersAfterLeftLetters(classes, lineClass);
    resolveBracketPairs(codePoints, classes, lineClass);
    resolveNeutrals(classes, lineClass);
    const auto levelOf = [lineRightToLeft](BidiClass kind) {
        if (lineRightToLeft)
            return kind == Right ? 1 : 2;
        return kind == Left ? 0 : (kind == Right ? 1 : 2);
    };

    QList<SourceRun> runs;
    QString openText;
    const ShapedFont *openFont = nullptr;
    std::optional<quint32> openScript;
    int openLevel = -1;
    std::optional<quint32> lastStrongScript;

    const auto close = [&] {
        if (!openText.isEmpty())
            runs.append({openText, openFont, openLevel % 2 == 1, openLevel});
        openText.clear();
        openFont = nullptr;
        openScript.reset();
        openLevel = -1;
    };

    for (qsizetype i = 0; i < count; ++i) {
        const char32_t c = codePoints.at(i);
        const HarfBuzzScriptProperties &p = properties.at(i);
        const bool neutral = p.common || p.inherited;
        const quint32 script = neutral ? lastStrongScript.value_or(p.scriptTag) : p.scriptTag;
        if (!neutral && !p.unknown)
            lastStrongScript = p.scriptTag;
        const int level = levelOf(classes.at(i));
        const bool open = !openText.isEmpty();
        const ShapedFont *font = nullptr;
        if (!neutral || !open)
            font = fontForRune(c);
        else if (keepsRunFont(c) || openFont->supportsRune(c))
            font = openFont;
        else
            font = fontForRune(c);

        if (open
            && (openFont != font || openLevel != level
                || (openScript && *openScript != script && !neutral && !p.unknown)))
            close();

        if (QChar::requiresSurrogates(c)) {
            openText += QChar(QChar::highSurrogate(c));
            openText += QChar(QChar::lowSurrogate(c));
        } else {
            openText += QChar(char16_t(c));
        }
        openFont = font;
        if (!openScript)
            openScript = script;
        openLevel = level;
    }
    close();
    return runs;
}
ShapedText::LayoutLine ShapedText::shapeLine(const QString &text) const
{
    LayoutLine line;
    if (text.isEmpty())
        return line;
    const ShapedTextDirection direction = m_style.direction.value_or(ShapedTextDirection::LeftToRight);
    const bool rightToLeft =
        direction == ShapedTextDirection::Auto
            ? HarfBuzzUnicodeProperties::firstStrongIsRightToLeft(text)
            : direction == ShapedTextDirection::RightToLeft;

    const QList<SourceRun> sources = segment(text, rightToLeft);
    QList<ShapedRun> runs;
    QList<int> levels;
    QList<int> order; // each run's place in reading order
    for (const SourceRun &source : sources) {
        order.append(int(runs.size()));
        runs.append(m_shaper.shape(source.text,
                                   source.rightToLeft ? ShapedTextDirection::RightToLeft
                                                      : ShapedTextDirection::LeftToRight,
                                   *source.font, m_language));
        levels.append(source.level);
    }
    // Visual order: from the highest level down to the lowest odd one, reverse every stretch of
    // runs at that level or above. On a right-to-left line this reverses the runs, each
    // left-to-right stretch keeping its own order.
    const int highest = levels.isEmpty() ? 0 : *std::max_element(levels.begin(), levels.end());
    for (int level = highest; level >= 1; --level) {
        qsizetype i = 0;
        while (i < runs.size()) {
            if (levels.at(i) < level) {
                ++i;
                continue;
            }
            qsizetype end = i;
            while (end < runs.size() && levels.at(end) >= level)
                ++end;
            std::reverse(runs.begin() + i, runs.begin() + end);
            std::reverse(levels.begin() + i, levels.begin() + end);
            std::reverse(order.begin() + i, order.begin() + end);
            i = end;
        }
    }
    for (const ShapedRun &run : runs)
        line.width += m_style.fontSize / run.font->unitsPerEm() * double(run.advance());
    line.runs = std::move(runs);
    line.readingOrder = QList<int>(order.size());
    for (qsizetype visual = 0; visual < order.size(); ++visual)
        line.readingOrder[order.at(visual)] = int(visual);
    return line;
}

QList<QString> ShapedText::splitOversizedToken(const QString &token, double maxWidth,
                                               QString &rest) const
{
    QList<QString> lines;
    QString piece;
    for (const QString &cluster : HarfBuzzUnicodeProperties::graphemes(token)) {
        if (!piece.isEmpty() && widthOf(piece + cluster) > maxWidth) {
            lines.append(piece);
            piece = cluster;
        } else {
            piece += cluster;
        }
    }
    rest = piece;
    return lines;
}

QList<QString> ShapedText::wrapParagraph(const QString &paragraph, double maxWidth) const
{
    if (!std::isfinite(maxWidth))
        return {paragraph};
    // A paragraph that fits whole is one line, as the token walk below would make it: every
    // prefix it tries ends at a token boundary and is no wider than the whole.
    if (widthOf(paragraph) <= maxWidth)
        return {trimEnd(paragraph)};
    QList<QString> lines;
    QString current;
    const auto emitLine = [&lines](const QString &text) {
        const QString trimmed = trimEnd(text);
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    };
    // A token wider than the line: an e-mail address or phone number takes a line of its own
    // whole (squeezed across to fit, see layout and paint); any other is cut between characters.
    const auto split = [&](const QString &token, bool whole) {
        if (whole) {
            lines.append(token);
            current.clear();
            return;
        }
        QString rest;
        lines.append(splitOversizedToken(token, maxWidth, rest));
        current = rest;
    };
    for (const Token &token : tokens(paragraph)) {
        if (!current.isEmpty()) {
            if (widthOf(current + token.text) <= maxWidth) {
                current += token.text;
                continue;
            }
            emitLine(current);
            const QString stripped = trimStart(token.text);
            if (stripped.isEmpty())
                current.clear();
            else if (widthOf(stripped) <= maxWidth)
                current = stripped;
            else
                split(stripped, token.whole);
        } else if (widthOf(token.text) <= maxWidth || allWhitespace(token.text)) {
            current = token.text;
        } else {
            split(token.text, token.whole);
        }
    }
    const QString last = trimEnd(current);
    if (!last.isEmpty() || lines.isEmpty())
        lines.append(last);
    return lines;
}

QString ShapedText::elided(const QString &line, double maxWidth) const
{
    // Whole grapheme clusters come off the end until the line and the ellipsis fit.
    static const QString ellipsis = QStringLiteral("\u2026");
    QList<QString> clusters = HarfBuzzUnicodeProperties::graphemes(line);
    while (!clusters.isEmpty()
           && (allWhitespace(clusters.last())
               || widthOf(clusters.join(QString()) + ellipsis) > maxWidth))
        clusters.removeLast();
    return clusters.join(QString()) + ellipsis;
}

QSizeF ShapedText::layout(const BoxConstraints &constraints)
{
    const double maxWidth = constraints.maxWidth;
    const QList<const ShapedFont *> fonts = m_style.fonts();
    m_lineHeight = 0;
    m_ascent = 0;
    for (const ShapedFont *font : fonts) {
        m_lineHeight = std::max(m_lineHeight, font->metrics().lineHeightFor(m_style.fontSize));
        m_ascent = std::max(m_ascent, font->metrics().ascentFor(m_style.fontSize));
    }

    // The lines depend only on the text, the style and the width: wrap once per width.
    if (!m_wrapped || !(m_linesWidth == maxWidth)) {
        QList<QString> texts;
        const QStringList paragraphs = m_text.split(QLatin1Char('\n'));
        bool cut = false;
        for (qsizetype p = 0; p < paragraphs.size(); ++p) {
            const QString &paragraph = paragraphs.at(p);
            if (paragraph.isEmpty())
                texts.append(QString());
            else
                texts.append(wrapParagraph(paragraph, maxWidth));
            if (m_maximumLines && texts.size() >= *m_maximumLines) {
                cut = texts.size() > *m_maximumLines || p + 1 < paragraphs.size();
                break;
            }
        }
        if (m_maximumLines && texts.size() > *m_maximumLines)
            texts.resize(std::max(0, *m_maximumLines));
        if (cut && m_elide && !texts.isEmpty() && std::isfinite(maxWidth))
            texts.last() = elided(texts.last(), maxWidth);
        QList<LayoutLine> lines;
        lines.reserve(texts.size());
        for (const QString &text : std::as_const(texts)) {
            LayoutLine line = shapeLine(text);
            if (std::isfinite(maxWidth) && maxWidth > 0 && line.width > maxWidth) {
                line.scale = maxWidth / line.width;
                line.width = maxWidth;
            }
            lines.append(std::move(line));
        }
        m_lines = std::move(lines);
        m_linesWidth = maxWidth;
        m_wrapped = true;
    }

    const int count = int(m_lines.size());
    const int start = std::min(m_first, count);
    m_first = start;
    int end = count;
    if (std::isfinite(constraints.maxHeight) && m_lineHeight > 0) {
        const int fit = int(std::floor(constraints.maxHeight / m_lineHeight));
        end = std::min(count, start + std::max(0, fit));
    }
    m_end = end;

    double width = 0;
    if (std::isfinite(maxWidth)) {
        width = maxWidth;
    } else {
        double widest = 0;
        for (int i = start; i < end; ++i)
            widest = std::max(widest, m_lines.at(i).width);
        width = constraints.constrainWidth(widest);
    }
    const double height = constraints.constrainHeight(m_lineHeight * (end - start));
    m_size = QSizeF(width, height);
    m_laidOut = true;
    return m_size;
}

bool ShapedText::hasMore() const
{
    return m_end < m_lines.size();
}

std::unique_ptr<SpanContext> ShapedText::saveContext() const
{
    return std::make_unique<ShapedTextContext>(m_first, m_end);
}

void ShapedText::restoreContext(const SpanContext &context)
{
    const auto &saved = static_cast<const ShapedTextContext &>(context);
    m_first = saved.end;
    m_end = saved.end;
}

bool ShapedText::effectiveRightToLeft() const
{
    const ShapedTextDirection direction = m_style.direction.value_or(ShapedTextDirection::LeftToRight);
    if (direction == ShapedTextDirection::RightToLeft)
        return true;
    return direction == ShapedTextDirection::Auto
           && HarfBuzzUnicodeProperties::firstStrongIsRightToLeft(m_text);
}

void ShapedText::paint(PageCanvas &canvas, const QPointF &topLeft)
{
    if (!m_laidOut || m_end <= m_first)
        return;
    canvas.save();
    try {
        canvas.setFillColor(m_style.color);
        const bool rightToLeft = effectiveRightToLeft();
        for (int i = m_first; i < m_end; ++i) {
            const LayoutLine &line = m_lines.at(i);
            const double free = m_size.width() - line.width;
            double offset = 0;
            switch (m_style.align) {
            case ShapedTextAlign::Start:
                offset = rightToLeft ? free : 0;
                break;
            case ShapedTextAlign::Center:
                offset = free / 2;
                break;
            case ShapedTextAlign::End:
                offset = rightToLeft ? 0 : free;
                break;
            }
            double penX = topLeft.x() + offset;
            const double baseline = topLeft.y() + m_ascent + (i - m_first) * m_lineHeight;
            QList<double> runX;
            runX.reserve(line.runs.size());
            for (const ShapedRun &run : line.runs) {
                runX.append(penX);
                penX += double(run.advance()) * m_style.fontSize * line.scale / run.font->unitsPerEm();
            }
            // Run by run in reading order, each with its characters as invisible text (a
            // right-to-left run's from its right end leftwards) stretched over its outlines:
            // readers that take characters in the order they are written and readers that
            // rebuild the order from their places both get the text as it reads.
            for (qsizetype k = 0; k < line.runs.size(); ++k) {
                const qsizetype visual = k < line.readingOrder.size() ? line.readingOrder.at(k) : k;
                const ShapedRun &run = line.runs.at(visual);
                const QPointF origin(runX.at(visual), baseline);
                // A squeezed line (an address wider than the line) narrows its glyphs and keeps
                // their height, so it reads at the size of the text around it.
                if (line.scale < 1)
                    canvas.drawCondensedRun(*run.font, run.glyphs, run.text, run.rightToLeft,
                                            origin, m_style.fontSize, line.scale);
                else
                    canvas.drawShapedRun(*run.font, run.glyphs, run.text, run.rightToLeft, origin,
                                         m_style.fontSize);
            }
        }
    } catch (...) {
        canvas.restore();
        throw;
    }
    canvas.restore();
}

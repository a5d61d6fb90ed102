/*
 * Breaks text into lines that fit a width, shows as many as fit the height and draws them in
 * pieces, one per font. layout() has to run before paint(), which reuses its lines, width and
 * window from m_first to m_end. To continue on another page, the window's end passes through
 * saveContext() and restoreContext(), and the next layout() starts there. Both phases measure
 * through widthOf() and fontFor(), so their widths agree. The main font must not be null.
 */
#include "documents/pdf/plain_text_element.h"

#include "documents/canvas/page_canvas.h"
#include "documents/shaping/harfbuzz_unicode_properties.h"
#include "documents/shaping/shaped_font.h"
#include "utils/unbreakable_spans.h"

#include <cmath>

namespace {

// Carries a line index between pages: the first line not yet shown. apply() and restoreContext()
// cast without a check, so the context must come from the same kind of element.
class LineWindow : public SpanContext
{
public:
    explicit LineWindow(int end)
        : end(end)
    {
    }
    std::unique_ptr<SpanContext> clone() const override { return std::make_unique<LineWindow>(end); }
    void apply(const SpanContext &other) override { end = static_cast<const LineWindow &>(other).end; }
    int end;
};

const QString kEllipsis = QStringLiteral("\u2026");

struct Word
{
    QString text;
    bool whole = false; // an e-mail address or phone number, blanks and all
};

// The words between single blanks; the blanks inside an e-mail address or phone number join
// its pieces into one word.
QList<Word> words(const QString &paragraph)
{
    // One index moves forward through the spans together with start, so they must come in
    // ascending order. With a span from 5 to 17 in "call 0700 123 456 now", the word starting at 5
    // first ends at 9, then is pulled on to the blank at 17 and becomes "0700 123 456".
    const QList<UnbreakableSpans::Span> spans = UnbreakableSpans::find(paragraph);
    QList<Word> result;
    qsizetype start = 0;
    qsizetype span = 0;
    while (true) {
        qsizetype end = paragraph.indexOf(QLatin1Char(' '), start);
        if (end < 0)
            end = paragraph.size();
        while (span < spans.size() && spans.at(span).end <= start)
            ++span;
        bool whole = false;
        if (span < spans.size() && spans.at(span).start < end) {
            whole = true;
            while (spans.at(span).end > end) {
                const qsizetype next = paragraph.indexOf(QLatin1Char(' '), spans.at(span).end);
                end = next < 0 ? paragraph.size() : next;
            }
        }
        result.append({paragraph.mid(start, end - start), whole});
        if (end >= paragraph.size())
            break;
        start = end + 1;
    }
    return result;
}

} // namespace

namespace {

QList<const ShapedFont *> fontsOf(const PlainTextElement::Style &style)
{
    QList<const ShapedFont *> fonts;
    if (style.font)
        fonts.append(style.font);
    for (const ShapedFont *font : style.fallbackFonts) {
        if (font)
            fonts.append(font);
    }
    return fonts;
}

} // namespace

// m_text is declared before m_style, so fontsOf() reads the style before it is moved from.
PlainTextElement::PlainTextElement(QString text, Style style)
    : m_text(withReplacementCharacters(text, fontsOf(style)))
    , m_style(std::move(style))
{
}

const ShapedFont &PlainTextElement::fontFor(char32_t codePoint) const
{
    if (m_style.fallbackFonts.isEmpty() || m_style.font->nominalGlyph(codePoint) != 0)
        return *m_style.font;
    for (const ShapedFont *fallback : m_style.fallbackFonts) {
        if (fallback && fallback->nominalGlyph(codePoint) != 0)
            return *fallback;
    }
    return *m_style.font;
}

double PlainTextElement::lineWidth(int line, double maxWidth) const
{
    const double natural = widthOf(m_lines.at(line));
    return m_squeezed.contains(line) && std::isfinite(maxWidth) ? std::min(natural, maxWidth) : natural;
}

// Advances are in font units, so each is divided by its own font's unitsPerEm before the sum is
// scaled: 500 and 250 units of 1000 at size 10 make 7.5.
double PlainTextElement::widthOf(const QString &text) const
{
    double width = 0;
    for (const char32_t codePoint : HarfBuzzUnicodeProperties::codePoints(text)) {
        const ShapedFont &font = fontFor(codePoint);
        width += double(font.glyphAdvance(font.nominalGlyph(codePoint))) / font.unitsPerEm();
    }
    return width * m_style.fontSize;
}

QSizeF PlainTextElement::layout(const BoxConstraints &constraints)
{
    const ShapedFontMetrics &metrics = m_style.font->metrics();
    m_lineHeight = metrics.lineHeightFor(m_style.fontSize);
    m_ascent = metrics.ascentFor(m_style.fontSize);
    const double maxWidth = constraints.maxWidth;
    const bool wrap = m_style.softWrap.value_or(true) && std::isfinite(maxWidth);

    m_lines.clear();
    m_squeezed.clear();
    for (const QString &paragraph : m_text.split(QLatin1Char('\n'))) {
        if (!wrap) {
            m_lines.append(paragraph);
            continue;
        }
        QString current;
        for (const Word &word : words(paragraph)) {
            const QString candidate = current.isEmpty() ? word.text
                                                        : current + QLatin1Char(' ') + word.text;
            if (widthOf(candidate) <= maxWidth) {
                current = candidate;
                continue;
            }
            if (!current.isEmpty())
                m_lines.append(current);
            current.clear();
            if (word.whole) {
                // An e-mail address or phone number is never cut: a line of its own, squeezed
                // to the width when it is wider.
                if (widthOf(word.text) > maxWidth) {
                    // The size before the append is the index the line is about to get.
                    m_squeezed.insert(int(m_lines.size()));
                    m_lines.append(word.text);
                } else {
                    current = word.text;
                }
                continue;
            }
            // A word wider than the line is cut between characters.
            for (const QString &cluster : HarfBuzzUnicodeProperties::graphemes(word.text)) {
                // An empty line accepts any cluster; without that test, one wider than the box
                // would leave a blank line before it.
                if (!current.isEmpty() && widthOf(current + cluster) > maxWidth) {
                    m_lines.append(current);
                    current.clear();
                }
                current += cluster;
            }
        }
        // Added even when empty, so a blank line in the text keeps its height.
        m_lines.append(current);
    }
    if (wrap && m_style.maximumLines && m_lines.size() > *m_style.maximumLines) {
        const int keep = std::max(1, *m_style.maximumLines);
        m_lines.resize(keep);
        // Drops clusters from the last kept line until it fits together with the ellipsis, and
        // trailing blanks as well, so that "…" follows a visible character. When nothing fits, the
        // ellipsis stands alone.
        QList<QString> clusters = HarfBuzzUnicodeProperties::graphemes(m_lines.last());
        while (!clusters.isEmpty()
               && (clusters.last().trimmed().isEmpty()
                   || widthOf(clusters.join(QString()) + kEllipsis) > maxWidth))
            clusters.removeLast();
        m_lines.last() = clusters.join(QString()) + kEllipsis;
    }

    const int count = int(m_lines.size());
    m_first = std::min(m_first, count);
    m_end = count;
    // Only whole lines are shown: a height of 50 with lines of 14 holds 3. If not even one fits,
    // the window is empty, paint() draws nothing and hasMore() stays true while lines remain.
    if (std::isfinite(constraints.maxHeight) && m_lineHeight > 0)
        m_end = std::min(count, m_first + std::max(0, int(std::floor(constraints.maxHeight / m_lineHeight))));
    double widest = 0;
    for (int i = m_first; i < m_end; ++i)
        widest = std::max(widest, lineWidth(i, maxWidth));
    // An aligned text takes the full width, since paint() shifts its lines inside m_size; an
    // unaligned one shrinks to its widest visible line, within the constraints.
    const double width = std::isfinite(maxWidth) && m_style.align ? maxWidth
                                                                  : constraints.constrainWidth(widest);
    m_laidOutWidth = maxWidth;
    m_size = QSizeF(std::isfinite(width) ? width : widest,
                    constraints.constrainHeight(m_lineHeight * (m_end - m_first)));
    return m_size;
}

void PlainTextElement::paint(PageCanvas &canvas, const QPointF &topLeft)
{
    if (m_end <= m_first)
        return;
    const bool rightToLeft = m_style.direction == PdfTextDirection::RightToLeft;
    canvas.save();
    canvas.setFillColor(m_style.color);
    for (int i = m_first; i < m_end; ++i) {
        const QString &line = m_lines.at(i);
        const double natural = widthOf(line);
        // Below 1 only for a squeezed line: 200 wide in a box of 150 gives 0.75, and each piece is
        // narrowed by that factor. The test avoids dividing by zero on an empty line.
        const double scale = natural > 0 ? lineWidth(i, m_laidOutWidth) / natural : 1;
        const double free = m_size.width() - natural * scale;
        double offset = rightToLeft ? free : 0;
        switch (m_style.align.value_or(PdfTextAlign::Start)) {
        case PdfTextAlign::Left:
            offset = 0;
            break;
        case PdfTextAlign::Right:
            offset = free;
            break;
        case PdfTextAlign::Center:
            offset = free / 2;
            break;
        case PdfTextAlign::End:
            offset = rightToLeft ? 0 : free;
            break;
        case PdfTextAlign::Start:
        case PdfTextAlign::Justify:
            break;
        }
        // One piece per font: a character the main font lacks is drawn by a fallback.
        const double baseline = topLeft.y() + m_ascent + (i - m_first) * m_lineHeight;
        double x = topLeft.x() + offset;
        QString piece;
        const ShapedFont *pieceFont = nullptr;
        const auto flush = [&] {
            if (piece.isEmpty())
                return;
            const double width = widthOf(piece) * scale;
            canvas.drawText(*pieceFont, piece, QPointF(x, baseline), m_style.fontSize, false,
                            scale < 1 ? width : 0);
            x += width;
            piece.clear();
        };
        for (const char32_t codePoint : HarfBuzzUnicodeProperties::codePoints(line)) {
            const ShapedFont *font = &fontFor(codePoint);
            // The collected piece goes out before pieceFont changes, because flush() draws with
            // the font held there. At the first character the piece is empty, so the null font is
            // not touched.
            if (font != pieceFont)
                flush();
            pieceFont = font;
            char32_t single[1] = {codePoint};
            piece += QString::fromUcs4(single, 1);
        }
        flush();
    }
    canvas.restore();
}

std::unique_ptr<SpanContext> PlainTextElement::saveContext() const
{
    return std::make_unique<LineWindow>(m_end);
}

// Leaves an empty window at the saved line; the next layout() rebuilds the lines and extends m_end
// from there. The index counts wrapped lines, so it needs the same text, style and width as
// before.
void PlainTextElement::restoreContext(const SpanContext &context)
{
    m_first = m_end = static_cast<const LineWindow &>(context).end;
}

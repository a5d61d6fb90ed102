#pragma once

#include "documents/canvas/page_element.h"

#include <QColor>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class ShapedFont;

enum class PdfTextDirection { LeftToRight, RightToLeft };
enum class PdfTextAlign { Left, Right, Center, Justify, Start, End };

// The writer's own text element: characters written with the font's own glyphs, unshaped, as
// real text. Serves every text without right-to-left letters (Latin, digits, Persian digits).
// Wraps at spaces (a word wider than the line between characters) unless soft wrapping is off,
// and continues on the next pages.
class PlainTextElement : public PageElement
{
public:
    struct Style
    {
        const ShapedFont *font = nullptr;
        // Fonts that draw a character the main font has no glyph for, first match wins.
        QList<const ShapedFont *> fallbackFonts;
        double fontSize = 10;
        QColor color = Qt::black;
        bool bold = false;
        std::optional<bool> softWrap;
        std::optional<PdfTextDirection> direction;
        std::optional<PdfTextAlign> align;
        // With a finite width: at most this many lines, the last one ending in "…" when the
        // text goes on.
        std::optional<int> maximumLines;
    };

    PlainTextElement(QString text, Style style);

    const QString &text() const { return m_text; }
    const Style &style() const { return m_style; }
    const QList<QString> &lines() const { return m_lines; }

    QSizeF layout(const BoxConstraints &constraints) override;
    void paint(PageCanvas &canvas, const QPointF &topLeft) override;
    bool canSpan() const override { return true; }
    bool hasMore() const override { return m_end < m_lines.size(); }
    std::unique_ptr<SpanContext> saveContext() const override;
    void restoreContext(const SpanContext &context) override;

    double widthOf(const QString &text) const;
    // The font that draws a character: the main font when it has a glyph for it, else the
    // first fallback that has one, else the main font (which then draws its missing glyph).
    const ShapedFont &fontFor(char32_t codePoint) const;

private:
    // A line's width as drawn: a squeezed line (one e-mail address or phone number wider than
    // the box) takes the box's width.
    double lineWidth(int line, double maxWidth) const;

    QString m_text;
    Style m_style;
    QList<QString> m_lines;
    QSet<int> m_squeezed;
    double m_laidOutWidth = 0;
    double m_lineHeight = 0;
    double m_ascent = 0;
    int m_first = 0;
    int m_end = 0;
    QSizeF m_size;
};

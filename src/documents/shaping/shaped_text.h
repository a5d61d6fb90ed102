#pragma once

#include "documents/canvas/page_element.h"
#include "documents/shaping/harfbuzz_shaper.h"
#include "documents/shaping/shaped_run.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

class ShapedFont;

enum class ShapedTextAlign { Start, Center, End };

QString toString(ShapedTextAlign align);         // "ShapedTextAlign.start" …
QString toString(ShapedTextDirection direction); // "ShapedTextDirection.auto" …

struct ShapedTextStyle
{
    const ShapedFont *primaryFont = nullptr;
    QList<const ShapedFont *> fallbackFonts;
    double fontSize = 10;
    QColor color = Qt::black;
    std::optional<ShapedTextDirection> direction; // none behaves as left to right
    ShapedTextAlign align = ShapedTextAlign::Start;

    // The primary font, then the fallbacks.
    QList<const ShapedFont *> fonts() const;
};

// A text shaped with HarfBuzz and painted as glyph outlines, with an invisible copy of the text
// on top for search and copy. Wraps to the width offered and continues on the next pages.
class ShapedText : public PageElement
{
public:
    struct LayoutLine
    {
        QList<ShapedRun> runs; // visual order, left to right
        QList<int> readingOrder; // indices into runs, in the order the runs are read
        double width = 0;
        // Below 1 for a line wider than the box (one e-mail address or phone number kept
        // whole): its glyphs are drawn that much narrower, at their full height, so it fits.
        double scale = 1;
    };

    ShapedText(QString text, ShapedTextStyle style, QString language,
               std::optional<int> maximumLines = std::nullopt);

    const QString &text() const { return m_text; }
    const ShapedTextStyle &style() const { return m_style; }
    const QString &language() const { return m_language; }
    std::optional<int> maximumLines() const { return m_maximumLines; }
    // When the maximum cuts the text, the last line placed ends in "…".
    void setElided(bool elide) { m_elide = elide; }

    QSizeF layout(const BoxConstraints &constraints) override;
    void paint(PageCanvas &canvas, const QPointF &topLeft) override;
    bool canSpan() const override { return true; }
    bool hasMore() const override;
    std::unique_ptr<SpanContext> saveContext() const override;
    void restoreContext(const SpanContext &context) override;

    // After layout: every line of the text and the window placed on this page.
    const QList<LayoutLine> &lines() const { return m_lines; }
    int firstLine() const { return m_first; }
    int endLine() const { return m_end; }
    double lineHeight() const { return m_lineHeight; }
    double ascent() const { return m_ascent; }
    QSizeF size() const { return m_size; }

    // The shaped line of one text at this element's style (tests read runs and widths).
    LayoutLine shapeLine(const QString &text) const;

private:
    struct SourceRun
    {
        QString text;
        const ShapedFont *font = nullptr;
        bool rightToLeft = false;
        int level = 0;
    };

    QList<SourceRun> segment(const QString &text, bool lineRightToLeft) const;
    const ShapedFont *fontForRune(char32_t codePoint) const;
    QList<QString> wrapParagraph(const QString &paragraph, double maxWidth) const;
    QList<QString> splitOversizedToken(const QString &token, double maxWidth,
                                       QString &rest) const;
    double widthOf(const QString &text) const { return shapeLine(text).width; }
    QString elided(const QString &line, double maxWidth) const;
    bool effectiveRightToLeft() const;

    QString m_text;
    ShapedTextStyle m_style;
    QString m_language;
    std::optional<int> m_maximumLines;
    bool m_elide = false;
    HarfBuzzShaper m_shaper;

    QList<LayoutLine> m_lines;
    double m_linesWidth = -1; // the width the lines were wrapped for
    bool m_wrapped = false;
    double m_lineHeight = 0;
    double m_ascent = 0;
    int m_first = 0;
    int m_end = 0;
    QSizeF m_size;
    bool m_laidOut = false;
};

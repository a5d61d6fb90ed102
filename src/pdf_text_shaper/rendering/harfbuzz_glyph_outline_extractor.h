#pragma once

#include <QHash>
#include <QList>

#include <memory>

struct hb_font_t;
struct hb_draw_funcs_t;
class PageCanvas;

// One drawing step of a glyph outline in font units, y pointing up. There is no quadratic step:
// quadratic segments become cubic ones when the outline is extracted.
struct GlyphPathCommand
{
    enum Kind { MoveTo, LineTo, CubicTo, ClosePath };
    Kind kind = ClosePath;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, x = 0, y = 0;

    static GlyphPathCommand moveTo(double x, double y) { return {MoveTo, 0, 0, 0, 0, x, y}; }
    static GlyphPathCommand lineTo(double x, double y) { return {LineTo, 0, 0, 0, 0, x, y}; }
    static GlyphPathCommand cubicTo(double x1, double y1, double x2, double y2, double x, double y)
    {
        return {CubicTo, x1, y1, x2, y2, x, y};
    }
    static GlyphPathCommand closePath() { return {}; }
    // The cubic that draws the quadratic from (x0, y0) over control (cx, cy) to (x, y).
    static GlyphPathCommand cubicFromQuadratic(double x0, double y0, double cx, double cy, double x,
                                               double y);

    // Draws the step on a page whose y axis points down, the glyph origin at (x0, y0) points and
    // `scale` points per font unit.
    void replay(PageCanvas &canvas, double x0, double y0, double scale) const;

    bool operator==(const GlyphPathCommand &other) const = default;
};

// The unmodifiable outline of one glyph, shared between copies.
class GlyphOutline
{
public:
    GlyphOutline() = default;
    explicit GlyphOutline(QList<GlyphPathCommand> commands);

    const QList<GlyphPathCommand> &commands() const { return *m_commands; }
    bool isEmpty() const { return m_commands->isEmpty(); }
    // Same outline object: the cache hands out the one it made.
    bool sharesDataWith(const GlyphOutline &other) const { return m_commands == other.m_commands; }

private:
    std::shared_ptr<const QList<GlyphPathCommand>> m_commands =
        std::make_shared<const QList<GlyphPathCommand>>();
};

// Glyph id to outline, asked of HarfBuzz once per glyph and kept until dispose.
class HarfBuzzGlyphOutlineExtractor
{
public:
    HarfBuzzGlyphOutlineExtractor();
    ~HarfBuzzGlyphOutlineExtractor();
    HarfBuzzGlyphOutlineExtractor(const HarfBuzzGlyphOutlineExtractor &) = delete;
    HarfBuzzGlyphOutlineExtractor &operator=(const HarfBuzzGlyphOutlineExtractor &) = delete;

    GlyphOutline outline(hb_font_t *harfbuzzFont, quint32 glyphId);
    void dispose();
    bool isDisposed() const { return m_disposed; }

    // Extractions asked of HarfBuzz so far (cache misses); lets tests see the cache work.
    int extractionCount() const { return m_extractions; }

    // The callbacks find their command list through the draw data; exposed so tests can call a
    // callback with draw data that has no open extraction.
    static void moveToForTest(void *drawData, float x, float y);

private:
    hb_draw_funcs_t *m_drawFunctions = nullptr;
    QHash<quint32, GlyphOutline> m_cache;
    bool m_disposed = false;
    int m_extractions = 0;
};

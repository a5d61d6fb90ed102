#pragma once

#include "documents/canvas/page_canvas.h"

#include <QHash>
#include <QList>

#include <memory>

struct hb_font_t;
struct hb_draw_funcs_t;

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

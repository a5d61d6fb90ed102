/*
 * Turns glyphs of a HarfBuzz font into lists of path commands and remembers them. outline opens a
 * numbered entry in a per-thread table and passes the number as draw data; the callbacks look up
 * that entry and append to it while HarfBuzz walks the glyph. The finished list moves into the
 * cache and the entry is removed. After dispose, outline throws.
 */
#include "documents/shaping/harfbuzz_glyph_outline_extractor.h"

#include "documents/shaping/shaper_errors.h"

#include <hb.h>

#include <unordered_map>

namespace {

// Open extractions by number. The callbacks run synchronously inside hb_font_get_glyph_shape on
// the calling thread, so a table per thread lets exports on different threads draw at once.
thread_local std::unordered_map<quintptr, QList<GlyphPathCommand>> sessions;
// Starts at 1, so null draw data, which reads as 0, matches no open extraction.
thread_local quintptr nextExtraction = 1;

// The draw data is a number dressed as a pointer and must not be dereferenced. An unknown number
// gives null, and the callbacks then do nothing.
QList<GlyphPathCommand> *sessionFor(void *drawData)
{
    const auto it = sessions.find(reinterpret_cast<quintptr>(drawData));
    return it == sessions.end() ? nullptr : &it->second;
}

void moveToCallback(hb_draw_funcs_t *, void *drawData, hb_draw_state_t *, float x, float y, void *)
{
    if (auto *commands = sessionFor(drawData))
        commands->append(GlyphPathCommand::moveTo(x, y));
}

void lineToCallback(hb_draw_funcs_t *, void *drawData, hb_draw_state_t *, float x, float y, void *)
{
    if (auto *commands = sessionFor(drawData))
        commands->append(GlyphPathCommand::lineTo(x, y));
}

void quadraticToCallback(hb_draw_funcs_t *, void *drawData, hb_draw_state_t *state, float cx,
                         float cy, float x, float y, void *)
{
    auto *commands = sessionFor(drawData);
    if (!commands)
        return;
    // A quadratic curve's start point is not among the arguments, so it is taken from the draw
    // state's current position.
    commands->append(
        GlyphPathCommand::cubicFromQuadratic(state->current_x, state->current_y, cx, cy, x, y));
}

void cubicToCallback(hb_draw_funcs_t *, void *drawData, hb_draw_state_t *, float x1, float y1,
                     float x2, float y2, float x, float y, void *)
{
    if (auto *commands = sessionFor(drawData))
        commands->append(GlyphPathCommand::cubicTo(x1, y1, x2, y2, x, y));
}

void closePathCallback(hb_draw_funcs_t *, void *drawData, hb_draw_state_t *, void *)
{
    if (auto *commands = sessionFor(drawData))
        commands->append(GlyphPathCommand::closePath());
}

} // namespace

HarfBuzzGlyphOutlineExtractor::HarfBuzzGlyphOutlineExtractor()
{
    m_drawFunctions = hb_draw_funcs_create();
    if (!m_drawFunctions)
        throw ShaperStateError("HarfBuzz could not create glyph draw callbacks.");
    hb_draw_funcs_set_move_to_func(m_drawFunctions, moveToCallback, nullptr, nullptr);
    hb_draw_funcs_set_line_to_func(m_drawFunctions, lineToCallback, nullptr, nullptr);
    hb_draw_funcs_set_quadratic_to_func(m_drawFunctions, quadraticToCallback, nullptr, nullptr);
    hb_draw_funcs_set_cubic_to_func(m_drawFunctions, cubicToCallback, nullptr, nullptr);
    hb_draw_funcs_set_close_path_func(m_drawFunctions, closePathCallback, nullptr, nullptr);
    // From here on HarfBuzz ignores further changes to the callbacks, so all five must be set
    // before this call.
    hb_draw_funcs_make_immutable(m_drawFunctions);
}

HarfBuzzGlyphOutlineExtractor::~HarfBuzzGlyphOutlineExtractor()
{
    dispose();
}

GlyphOutline HarfBuzzGlyphOutlineExtractor::outline(hb_font_t *harfbuzzFont, quint32 glyphId)
{
    if (m_disposed)
        throw ShaperStateError("Glyph outline extractor has been disposed.");
    // The key is the glyph id alone, so one extractor must serve one font at one scale. Glyphs
    // without a shape, such as a space, are cached as empty outlines too.
    const auto cached = m_cache.constFind(glyphId);
    if (cached != m_cache.constEnd())
        return *cached;

    const quintptr number = nextExtraction++;
    sessions.emplace(number, QList<GlyphPathCommand>());
    // Removes the table entry on leaving the function, also when an exception passes through.
    struct SessionEnd
    {
        quintptr number;
        ~SessionEnd() { sessions.erase(number); }
    } end{number};
    ++m_extractions;
    hb_font_get_glyph_shape(harfbuzzFont, glyphId, m_drawFunctions,
                            reinterpret_cast<void *>(number));
    // The list is moved out while its entry still exists; the guard erases the emptied entry on
    // return.
    GlyphOutline result(std::move(sessions[number]));
    m_cache.insert(glyphId, result);
    return result;
}

void HarfBuzzGlyphOutlineExtractor::dispose()
{
    // Makes a second call harmless, which is needed because the destructor calls dispose again
    // after an explicit one.
    if (m_disposed)
        return;
    m_disposed = true;
    m_cache.clear();
    hb_draw_funcs_destroy(m_drawFunctions);
    m_drawFunctions = nullptr;
}

void HarfBuzzGlyphOutlineExtractor::moveToForTest(void *drawData, float x, float y)
{
    moveToCallback(nullptr, drawData, nullptr, x, y, nullptr);
}

/*
 * Turns one run of text into positioned glyphs, asking the font's own cache first so that HarfBuzz
 * works only on a combination of direction, language and text that the font doesn't hold. A miss
 * fills a HarfBuzz buffer, shapes it, copies the glyphs out and stores them in the font. The
 * shaper has no state of its own: the run it returns points at the caller's font, which must
 * outlive that run.
 */
#include "documents/shaping/harfbuzz_shaper.h"

#include "documents/shaping/shaped_font.h"
#include "documents/shaping/shaper_errors.h"

#include <hb.h>

ShapedRun HarfBuzzShaper::shape(const QString &text, ShapedTextDirection direction,
                                const ShapedFont &font, const QString &language) const
{
    ShapedRun run;
    run.text = text;
    run.font = &font;
    run.rightToLeft = direction == ShapedTextDirection::RightToLeft;
    if (text.isEmpty())
        return run;

    hb_font_t *harfbuzzFont = font.harfbuzzFont(); // fails on a disposed font
    // The text comes last, so a U+001F inside it can't shift the other fields. RightToLeft (2)
    // with "fa" gives "2", "fa" and the text.
    const QString key = QString::number(int(direction)) + QLatin1Char('\x1f') + language
                        + QLatin1Char('\x1f') + text;
    if (const QList<ShapedGlyph> *cached = font.cachedShape(key)) {
        // Copied, because the pointer leads into the font's cache, which a later insertion may
        // rearrange or clear.
        run.glyphs = *cached;
        return run;
    }

    hb_buffer_t *buffer = hb_buffer_create();
    if (!buffer || !hb_buffer_allocation_successful(buffer)) {
        hb_buffer_destroy(buffer);
        throw ShaperStateError("HarfBuzz could not allocate a shaping buffer.");
    }
    struct BufferGuard
    {
        hb_buffer_t *buffer;
        ~BufferGuard() { hb_buffer_destroy(buffer); }
    } guard{buffer};

    // From UTF-16, so each glyph's cluster is an index into the text as the run holds it.
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t *>(text.utf16()), int(text.size()), 0,
                        int(text.size()));
    // Takes the script from the text and guesses direction and language as well; the settings
    // below replace those two, so Auto keeps the guessed direction.
    hb_buffer_guess_segment_properties(buffer);
    if (direction == ShapedTextDirection::LeftToRight)
        hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    else if (direction == ShapedTextDirection::RightToLeft)
        hb_buffer_set_direction(buffer, HB_DIRECTION_RTL);
    if (!language.trimmed().isEmpty()) {
        const QByteArray tag = language.toUtf8();
        hb_buffer_set_language(buffer, hb_language_from_string(tag.constData(), int(tag.size())));
    }
    hb_shape(harfbuzzFont, buffer, nullptr, 0);

    const unsigned int length = hb_buffer_get_length(buffer);
    if (length > 0) {
        unsigned int count = 0;
        const hb_glyph_info_t *infos = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t *positions = hb_buffer_get_glyph_positions(buffer, &count);
        run.glyphs.reserve(length);
        for (unsigned int i = 0; i < length; ++i)
            run.glyphs.append({infos[i].codepoint, positions[i].x_advance, positions[i].x_offset,
                               positions[i].y_offset, qint32(infos[i].cluster)});
    }
    font.cacheShape(key, run.glyphs);
    return run;
}

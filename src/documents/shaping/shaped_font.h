#pragma once

#include "documents/shaping/harfbuzz_glyph_outline_extractor.h"
#include "documents/shaping/shaped_run.h"

#include <QByteArray>
#include <QHash>
#include <QRectF>
#include <QString>

#include <memory>
#include <mutex>

struct hb_blob_t;
struct hb_face_t;
struct hb_font_t;

// Vertical metrics in font units.
struct ShapedFontMetrics
{
    int unitsPerEm = 1000;
    int ascender = 0;
    int descender = 0; // negative below the baseline
    int lineGap = 0;

    double ascentFor(double fontSize) const { return ascender * fontSize / unitsPerEm; }
    double lineHeightFor(double fontSize) const;
};

// The font file as the PDF writer embeds it. It outlives the ShapedFont it came from, so a
// document built before the font was disposed can still be written.
struct PdfFontProgram
{
    quint64 id = 0;        // unique within the process
    QString postScriptName; // the name without spaces
    QByteArray bytes;
    ShapedFontMetrics metrics;
    QRectF boundingBox; // font units, y up (the head table's box)

    // The bytes as a Flate stream body (zlib's stream), made on first use and kept: every
    // document embeds the whole file, and compressing it again for each document cost more
    // than drawing a thousand rows.
    const QByteArray &deflatedBytes() const;
    // A digest of the bytes, made on first use: two fonts read from the same file have the same
    // key, and a document embeds the file once.
    const QByteArray &contentKey() const;

private:
    mutable std::once_flag m_deflateOnce;
    mutable QByteArray m_deflated;
    mutable std::once_flag m_contentOnce;
    mutable QByteArray m_contentKey;
};

// One TrueType/OpenType font, held as HarfBuzz blob, face and font for shaping and outlines and
// as the bytes that the PDF writer embeds. Owned by whoever made it; dispose() releases the
// native objects early and may be called any number of times.
class ShapedFont
{
public:
    static std::unique_ptr<ShapedFont> fromBytes(const QByteArray &bytes, const QString &name);
    ~ShapedFont();
    ShapedFont(const ShapedFont &) = delete;
    ShapedFont &operator=(const ShapedFont &) = delete;

    const QString &name() const { return m_name; }
    const ShapedFontMetrics &metrics() const { return m_metrics; }
    int unitsPerEm() const { return m_metrics.unitsPerEm; }
    std::shared_ptr<const PdfFontProgram> pdfFont() const { return m_pdfFont; }

    hb_font_t *harfbuzzFont() const;
    bool supportsRune(char32_t codePoint) const;
    void paintGlyph(PageCanvas &canvas, quint32 glyphId, double x, double y, double scale) const;
    // The glyph-by-glyph paint of a run for canvases that keep no drawn copies: each glyph
    // through canvas.fillGlyph, then (paintShapedRun) the run's characters as invisible text.
    void paintGlyphRun(PageCanvas &canvas, const QList<ShapedGlyph> &glyphs, const QPointF &origin,
                       double scale) const;
    void paintShapedRun(PageCanvas &canvas, const QList<ShapedGlyph> &glyphs, const QString &text,
                        bool rightToLeft, const QPointF &origin, double fontSize) const;
    GlyphOutline glyphOutline(quint32 glyphId) const;

    // The glyph the character map gives a code point (0 when none) and a glyph's advance in
    // font units: what the text layer and plain text are written with.
    quint32 nominalGlyph(char32_t codePoint) const;
    int glyphAdvance(quint32 glyphId) const;

    void dispose();
    bool isDisposed() const { return m_disposed; }

    // Glyphs of runs already shaped in this font, by text, direction and language: a table
    // repeats the same texts, and wrapping asks for the same prefixes again.
    const QList<ShapedGlyph> *cachedShape(const QString &key) const;
    void cacheShape(const QString &key, const QList<ShapedGlyph> &glyphs) const;

private:
    ShapedFont() = default;
    void checkAlive() const;

    QString m_name;
    ShapedFontMetrics m_metrics;
    std::shared_ptr<const PdfFontProgram> m_pdfFont;
    hb_blob_t *m_blob = nullptr;
    hb_face_t *m_face = nullptr;
    hb_font_t *m_font = nullptr;
    mutable std::unique_ptr<HarfBuzzGlyphOutlineExtractor> m_extractor;
    mutable QHash<char32_t, bool> m_supportCache;
    mutable QHash<char32_t, quint32> m_nominalCache;
    mutable QHash<quint32, int> m_advanceCache;
    mutable QHash<QString, QList<ShapedGlyph>> m_shapeCache;
    bool m_disposed = false;
};

// The text as `fonts` can draw it: each grapheme cluster holding a character none of them has
// (an emoji, a script no bundled face covers) becomes one replacement character U+FFFD, drawn
// by the first font that has it; a joiner or variation selector no font has is dropped where
// the rest of its cluster is drawable. Without a font that has U+FFFD (or with a disposed
// font) the text comes back unchanged. A name with an emoji then still makes its document.
QString withReplacementCharacters(const QString &text, const QList<const ShapedFont *> &fonts);

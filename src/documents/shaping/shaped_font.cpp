/*
 * Loads a font from bytes into HarfBuzz objects and serves glyph lookups, advances, outlines and
 * painting from them, and also prepares text so that a set of fonts can draw it. The lookups fill
 * caches inside const methods without a lock, so a font must not be used from two threads at once.
 * Disposal ends every call that needs HarfBuzz, while the separately shared PDF program keeps its
 * own bytes and metrics.
 */
#include "documents/shaping/shaped_font.h"

#include "documents/canvas/page_canvas.h"
#include "documents/shaping/harfbuzz_unicode_properties.h"
#include "documents/shaping/shaper_errors.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <hb-ot.h>
#include <hb.h>

#include <atomic>
#include <cmath>

// The descender is normally negative, so subtracting it adds to the height: ascender 900,
// descender -200 and gap 100 at 1000 units per em give 12 for size 10. Metrics that add up to zero
// or less fall back to 1.2 times the size.
double ShapedFontMetrics::lineHeightFor(double fontSize) const
{
    const double height = double(ascender + lineGap - descender) * fontSize / unitsPerEm;
    if (!(height > 0)) // also catches NaN
        return fontSize * 1.2;
    return height;
}

namespace {

// Counts from 1, so no program gets the default id 0, and is atomic so that fonts made on
// different threads still get different ids.
std::atomic<quint64> nextFontId{1};

QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

QRectF headBoundingBox(hb_face_t *face, int unitsPerEm)
{
    hb_blob_t *head = hb_face_reference_table(face, HB_TAG('h', 'e', 'a', 'd'));
    unsigned int length = 0;
    const char *data = hb_blob_get_data(head, &length);
    // Used when the table is missing or too short: at 1000 units per em it reaches from -250 to
    // 1000 vertically.
    QRectF box(0, -unitsPerEm / 4.0, unitsPerEm, unitsPerEm * 1.25);
    if (data && length >= 44) {
        const auto read = [data](int offset) {
            return qFromBigEndian<qint16>(reinterpret_cast<const uchar *>(data) + offset);
        };
        // xMin, yMin, xMax and yMax are consecutive 16-bit values at offsets 36 to 42, hence the
        // 44 bytes required above. With y pointing up, the rectangle's "top" is the lowest edge.
        box = QRectF(QPointF(read(36), read(38)), QPointF(read(40), read(42)));
    }
    hb_blob_destroy(head);
    return box;
}

} // namespace

std::unique_ptr<ShapedFont> ShapedFont::fromBytes(const QByteArray &bytes, const QString &name)
{
    if (bytes.isEmpty())
        throw std::invalid_argument("bytes: Font bytes cannot be empty.");

    // HarfBuzz keeps its own copy (duplicate mode); ours stays for the PDF writer.
    hb_blob_t *blob = hb_blob_create(bytes.constData(), static_cast<unsigned int>(bytes.size()),
                                     HB_MEMORY_MODE_DUPLICATE, nullptr, nullptr);
    // HarfBuzz reports failure with a shared empty object rather than null; destroying either one
    // has no effect, so the cleanup needs no further test.
    if (!blob || blob == hb_blob_get_empty()) {
        hb_blob_destroy(blob);
        throw ShaperStateError(
            QStringLiteral("HarfBuzz could not create a font blob for %1.").arg(quoted(name)).toStdString());
    }
    hb_face_t *face = hb_face_create(blob, 0);
    if (!face || face == hb_face_get_empty()) {
        hb_face_destroy(face);
        hb_blob_destroy(blob);
        throw ShaperStateError(
            QStringLiteral("HarfBuzz could not create a font face for %1.").arg(quoted(name)).toStdString());
    }
    hb_font_t *font = hb_font_create(face);
    if (!font || font == hb_font_get_empty()) {
        hb_font_destroy(font);
        hb_face_destroy(face);
        hb_blob_destroy(blob);
        throw ShaperStateError(QStringLiteral("HarfBuzz could not create a font instance for %1.")
                                   .arg(quoted(name))
                                   .toStdString());
    }
    hb_ot_font_set_funcs(font);
    const int unitsPerEm = int(hb_face_get_upem(face));
    if (unitsPerEm <= 0) {
        hb_font_destroy(font);
        hb_face_destroy(face);
        hb_blob_destroy(blob);
        throw ShaperStateError(QStringLiteral("Font %1 reports an invalid units-per-em value.")
                                   .arg(quoted(name))
                                   .toStdString());
    }
    // Positions and outlines come back in font units.
    hb_font_set_scale(font, unitsPerEm, unitsPerEm);

    std::unique_ptr<ShapedFont> result(new ShapedFont);
    // Until the pointers are handed over below, the new object holds nulls and its destructor
    // frees nothing, so a failure here must release the three objects by hand. After the handover
    // the destructor does it, and an exception further down leaks nothing.
    try {
        result->m_extractor = std::make_unique<HarfBuzzGlyphOutlineExtractor>();
    } catch (...) {
        hb_font_destroy(font);
        hb_face_destroy(face);
        hb_blob_destroy(blob);
        throw;
    }
    result->m_name = name;
    result->m_blob = blob;
    result->m_face = face;
    result->m_font = font;

    ShapedFontMetrics metrics;
    metrics.unitsPerEm = unitsPerEm;
    hb_font_extents_t extents{};
    if (hb_font_get_h_extents(font, &extents)) {
        metrics.ascender = extents.ascender;
        metrics.descender = extents.descender;
        metrics.lineGap = extents.line_gap;
    } else {
        // Without horizontal extents a font of 1000 units per em gets 1000 and -250, a line height
        // of 1.25 times the size.
        metrics.ascender = unitsPerEm;
        metrics.descender = -(unitsPerEm / 4);
        metrics.lineGap = 0;
    }
    result->m_metrics = metrics;

    auto program = std::make_shared<PdfFontProgram>();
    program->id = nextFontId++;
    // "Body Text" becomes "Body-Text"; a name that is empty or only spaces becomes "Font" and the
    // id, which keeps such fonts apart.
    program->postScriptName = QString(name).remove(QLatin1Char(' ')).isEmpty()
                                  ? QStringLiteral("Font%1").arg(program->id)
                                  : QString(name).replace(QLatin1Char(' '), QLatin1Char('-'));
    program->bytes = bytes;
    program->metrics = metrics;
    program->boundingBox = headBoundingBox(face, unitsPerEm);
    result->m_pdfFont = std::move(program);
    return result;
}

// The program is shared between documents, so call_once lets concurrent callers wait for one
// compression. The result is not refreshed: the bytes must not change after the first call.
const QByteArray &PdfFontProgram::deflatedBytes() const
{
    // qCompress prefixes the zlib stream with its length; a PDF stream is the zlib stream alone.
    std::call_once(m_deflateOnce, [this] { m_deflated = qCompress(bytes, 6).mid(4); });
    return m_deflated;
}

// Made from the bytes alone, so the name and id don't affect it. As with the compressed form, it
// is computed once and the returned reference lives as long as the program.
const QByteArray &PdfFontProgram::contentKey() const
{
    std::call_once(m_contentOnce, [this] {
        m_contentKey = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
    });
    return m_contentKey;
}

ShapedFont::~ShapedFont()
{
    dispose();
}

// Goes before each use of the HarfBuzz font in this class, since disposal leaves that pointer
// null. Name, metrics and PDF program can still be read afterwards.
void ShapedFont::checkAlive() const
{
    if (m_disposed)
        throw ShaperStateError(QStringLiteral("ShapedFont %1 has already been disposed.")
                                   .arg(quoted(m_name))
                                   .toStdString());
}

hb_font_t *ShapedFont::harfbuzzFont() const
{
    checkAlive();
    return m_font;
}

bool ShapedFont::supportsRune(char32_t codePoint) const
{
    checkAlive();
    const auto cached = m_supportCache.constFind(codePoint);
    if (cached != m_supportCache.constEnd())
        return *cached;
    hb_codepoint_t glyph = 0;
    const bool supported = hb_font_get_nominal_glyph(m_font, codePoint, &glyph) != 0;
    // A "no" is remembered as well, since fallback searches ask the same font about the same
    // missing characters repeatedly.
    m_supportCache.insert(codePoint, supported);
    return supported;
}

quint32 ShapedFont::nominalGlyph(char32_t codePoint) const
{
    checkAlive();
    const auto cached = m_nominalCache.constFind(codePoint);
    if (cached != m_nominalCache.constEnd())
        return *cached;
    hb_codepoint_t glyph = 0;
    // Glyph 0 is the font's missing-glyph entry, so callers that must tell "none" from a real
    // glyph ask supportsRune.
    if (!hb_font_get_nominal_glyph(m_font, codePoint, &glyph))
        glyph = 0;
    m_nominalCache.insert(codePoint, glyph);
    return glyph;
}

int ShapedFont::glyphAdvance(quint32 glyphId) const
{
    checkAlive();
    const auto cached = m_advanceCache.constFind(glyphId);
    if (cached != m_advanceCache.constEnd())
        return *cached;
    const int advance = hb_font_get_glyph_h_advance(m_font, glyphId);
    m_advanceCache.insert(glyphId, advance);
    return advance;
}

GlyphOutline ShapedFont::glyphOutline(quint32 glyphId) const
{
    checkAlive();
    return m_extractor->outline(m_font, glyphId);
}

void ShapedFont::paintGlyph(PageCanvas &canvas, quint32 glyphId, double x, double y,
                            double scale) const
{
    const GlyphOutline outline = glyphOutline(glyphId);
    if (outline.isEmpty()) // a space: nothing, not even an empty fill
        return;
    canvas.fillGlyph(*this, glyphId, outline, QPointF(x, y), scale);
}

void ShapedFont::paintGlyphRun(PageCanvas &canvas, const QList<ShapedGlyph> &glyphs,
                               const QPointF &origin, double scale) const
{
    // HarfBuzz gives right-to-left runs negative advances; the pen starts at the run's left end.
    qint64 signedAdvance = 0;
    for (const ShapedGlyph &glyph : glyphs)
        signedAdvance += glyph.xAdvance;
    // A negative sum starts the pen at the run's full width: advances of -500 and -300 start it at
    // 800 and place the glyphs at 800 and 300, before offsets. Otherwise it starts at 0.
    double pen = signedAdvance < 0 ? double(-signedAdvance) : 0;
    for (const ShapedGlyph &glyph : glyphs) {
        // Font units have y upwards and the page downwards, so the vertical offset is subtracted
        // while the horizontal one is added.
        paintGlyph(canvas, glyph.glyphId, origin.x() + (glyph.xOffset + pen) * scale,
                   origin.y() - glyph.yOffset * scale, scale);
        pen += glyph.xAdvance;
    }
}

void ShapedFont::paintShapedRun(PageCanvas &canvas, const QList<ShapedGlyph> &glyphs,
                                const QString &text, bool rightToLeft, const QPointF &origin,
                                double fontSize) const
{
    const double scale = fontSize / unitsPerEm();
    canvas.fillGlyphRun(*this, glyphs, origin, scale);
    if (text.isEmpty())
        return;
    qint64 signedAdvance = 0;
    for (const ShapedGlyph &glyph : glyphs)
        signedAdvance += glyph.xAdvance;
    // The width handed over is that of the shaped glyphs, so the characters can match the
    // outlines: advances of 600 and 650 at 1000 units per em and size 12 give 15.
    canvas.drawText(*this, text, origin, fontSize, true, double(std::llabs(signedAdvance)) * scale,
                    rightToLeft);
}

// Null means not shaped yet, whereas an empty list is a valid hit. The pointer is into the hash,
// so use or copy it before the next cacheShape or dispose.
const QList<ShapedGlyph> *ShapedFont::cachedShape(const QString &key) const
{
    checkAlive();
    const auto it = m_shapeCache.constFind(key);
    return it == m_shapeCache.constEnd() ? nullptr : &*it;
}

void ShapedFont::cacheShape(const QString &key, const QList<ShapedGlyph> &glyphs) const
{
    // A bound keeps one huge export from growing without end; the texts of one table fit.
    if (m_shapeCache.size() >= 50000)
        m_shapeCache.clear();
    // Clearing everything at the bound costs only repeated shaping, because a miss makes the
    // shaper build the glyphs again.
    m_shapeCache.insert(key, glyphs);
}

void ShapedFont::dispose()
{
    if (m_disposed)
        return;
    // Set first, so the destructor's later call returns at once and nothing is destroyed twice.
    // The PDF program is deliberately left alone here.
    m_disposed = true;
    if (m_extractor)
        m_extractor->dispose();
    hb_font_destroy(m_font);
    hb_face_destroy(m_face);
    hb_blob_destroy(m_blob);
    m_font = nullptr;
    m_face = nullptr;
    m_blob = nullptr;
    m_supportCache.clear();
    m_nominalCache.clear();
    m_advanceCache.clear();
    m_shapeCache.clear();
}

namespace {

// Characters that only shape or join their neighbours and draw nothing of their own.
bool drawsNothing(char32_t c)
{
    // Consulted only for characters that no font has; a joiner the font does map stays in the text
    // and can still affect shaping.
    return c == 0x00AD || c == 0x034F || (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F)
           || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F)
           || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || (c >= 0xE0000 && c <= 0xE0FFF);
}

// Kept by whichever font draws the run around them, whether it has them or not.
bool isLayoutSpace(char32_t c)
{
    // Line feeds count as drawable for this reason too: ShapedText splits its paragraphs on them
    // after the replacement has run.
    return c == 0x09 || c == 0x0A || c == 0x0D || c == 0x20 || c == 0xA0;
}

} // namespace

QString withReplacementCharacters(const QString &text, const QList<const ShapedFont *> &fonts)
{
    // Checked before anything else, since supportsRune throws on a disposed font.
    for (const ShapedFont *font : fonts) {
        if (!font || font->isDisposed())
            return text;
    }
    const auto drawable = [&fonts](char32_t c) {
        if (isLayoutSpace(c))
            return true;
        for (const ShapedFont *font : fonts) {
            if (font->supportsRune(c))
                return true;
        }
        return false;
    };
    // A first pass that stops at the first undrawable character, so ordinary text comes back
    // without being cut into clusters.
    bool complete = true;
    for (const char32_t c : HarfBuzzUnicodeProperties::codePoints(text)) {
        if (!drawable(c)) {
            complete = false;
            break;
        }
    }
    // An empty font list ends here as well, because nothing can draw U+FFFD then.
    if (complete || !drawable(0xFFFD))
        return text;
    QString result;
    result.reserve(text.size());
    for (const QString &cluster : HarfBuzzUnicodeProperties::graphemes(text)) {
        QString kept;
        bool replace = false;
        for (const char32_t c : HarfBuzzUnicodeProperties::codePoints(cluster)) {
            if (drawable(c)) {
                kept += QString::fromUcs4(&c, 1);
            } else if (!drawsNothing(c)) {
                // One visible character without a glyph condemns the whole cluster, and what was
                // kept so far is discarded: an emoji joined from several people gives one U+FFFD,
                // not several. A letter followed by an unsupported variation selector keeps the
                // letter, and a cluster made only of unsupported invisible characters vanishes.
                replace = true;
                break;
            }
        }
        result += replace ? QString(QChar(0xFFFD)) : kept;
    }
    return result;
}

#include "documents/pdf/font_subset.h"

#include <QCryptographicHash>

#include <hb-subset.h>
#include <hb.h>

#include <algorithm>

namespace FontSubset {

QByteArray subset(const QByteArray &fontFile, const QSet<quint32> &glyphIds)
{
    if (fontFile.isEmpty())
        return {};
    hb_blob_t *blob = hb_blob_create(fontFile.constData(), unsigned(fontFile.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t *face = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    hb_subset_input_t *input = hb_subset_input_create_or_fail();
    if (!input) {
        hb_face_destroy(face);
        return {};
    }
    hb_set_t *glyphs = hb_subset_input_glyph_set(input);
    hb_set_add(glyphs, 0); // .notdef stays, as every TrueType font needs it
    for (const quint32 glyph : glyphIds)
        hb_set_add(glyphs, glyph);
    // Only what the writer asked for: no characters, so no glyphs reached through them.
    hb_set_clear(hb_subset_input_unicode_set(input));
    hb_set_t *dropped = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    // Nor the tables a font embedded for a CID-keyed PDF font needs not carry: the character
    // map (the PDF maps its codes to glyphs itself), the names, the glyph names and the
    // OS/2 metrics (the font descriptor holds the metrics a reader uses).
    for (const char *table : {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "kern", "morx",
                              "DSIG", "hdmx", "LTSH", "VDMX", "fpgm", "prep", "cvt ", "gasp",
                              "cmap", "name", "post", "OS/2"})
        hb_set_add(dropped, hb_tag_from_string(table, 4));
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);

    QByteArray result;
    if (hb_face_t *cut = hb_subset_or_fail(face, input)) {
        hb_blob_t *data = hb_face_reference_blob(cut);
        unsigned length = 0;
        const char *bytes = hb_blob_get_data(data, &length);
        if (bytes && length > 0)
            result = QByteArray(bytes, qsizetype(length));
        hb_blob_destroy(data);
        hb_face_destroy(cut);
    }
    hb_subset_input_destroy(input);
    hb_face_destroy(face);
    return result;
}

QByteArray tag(const QSet<quint32> &glyphIds)
{
    QList<quint32> sorted(glyphIds.cbegin(), glyphIds.cend());
    std::sort(sorted.begin(), sorted.end());
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(sorted.constData()),
                                sorted.size() * qsizetype(sizeof(quint32))));
    const QByteArray digest = hash.result();
    QByteArray letters;
    for (int i = 0; i < 6; ++i)
        letters.append(char('A' + quint8(digest.at(i)) % 26));
    return letters;
}

} // namespace FontSubset

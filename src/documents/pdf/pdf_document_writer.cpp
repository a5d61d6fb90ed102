#include "documents/pdf/pdf_document_writer.h"

#include "documents/pdf/font_subset.h"
#include "documents/shaping/harfbuzz_unicode_properties.h"
#include "documents/shaping/shaped_font.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <utility>

namespace PdfSyntax {

void appendNumber(QByteArray &out, double value)
{
    if (!std::isfinite(value))
        value = 0;
    long long thousandths = std::llround(value * 1000.0);
    // Written right to left into a buffer and appended once: a page holds a few numbers per
    // glyph, and growing the page a character at a time cost more than the glyphs.
    char text[32];
    char *end = text + sizeof text;
    char *begin = end;
    const bool negative = thousandths < 0;
    if (negative)
        thousandths = -thousandths;
    int fraction = int(thousandths % 1000);
    long long whole = thousandths / 1000;
    if (fraction != 0) {
        int digits = 3;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        for (int i = 0; i < digits; ++i) {
            *--begin = char('0' + fraction % 10);
            fraction /= 10;
        }
        *--begin = '.';
    }
    do {
        *--begin = char('0' + whole % 10);
        whole /= 10;
    } while (whole > 0);
    if (negative)
        *--begin = '-';
    out.append(begin, end - begin);
}

} // namespace PdfSyntax

namespace {

using PdfSyntax::appendNumber;

void appendNumbers(QByteArray &out, std::initializer_list<double> values)
{
    for (double value : values) {
        appendNumber(out, value);
        out.append(' ');
    }
}

// Four upper-case hex digits, more when the value needs them.
void appendHex4(QByteArray &out, quint32 value)
{
    static const char digits[] = "0123456789ABCDEF";
    char text[8];
    int length = 0;
    do {
        text[length++] = digits[value & 0xF];
        value >>= 4;
    } while (value != 0 || length < 4);
    for (int i = 0; i < length / 2; ++i)
        std::swap(text[i], text[length - 1 - i]);
    out.append(text, length);
}

QByteArray hex4(quint32 value)
{
    QByteArray out;
    appendHex4(out, value);
    return out;
}

// Flate-compressed stream body: zlib's stream without the length prefix that qCompress adds.
QByteArray deflate(const QByteArray &data, int level = 6)
{
    return qCompress(data, level).mid(4);
}

QByteArray utf16Hex(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() * 4);
    for (QChar c : text)
        appendHex4(out, c.unicode());
    return out;
}

QByteArray pdfTextString(const QString &text)
{
    return "<FEFF" + utf16Hex(text) + ">";
}

class ObjectList
{
public:
    int reserve()
    {
        m_bodies.append(QByteArray());
        return int(m_bodies.size());
    }
    void set(int number, QByteArray body) { m_bodies[number - 1] = std::move(body); }
    int add(QByteArray body)
    {
        m_bodies.append(std::move(body));
        return int(m_bodies.size());
    }
    int addStream(QByteArray dictionaryEntries, const QByteArray &data, bool compress = true)
    {
        return compress ? addDeflatedStream(std::move(dictionaryEntries), deflate(data))
                        : addBody(std::move(dictionaryEntries), data, false);
    }
    int addDeflatedStream(QByteArray dictionaryEntries, const QByteArray &body)
    {
        return addBody(std::move(dictionaryEntries), body, true);
    }
    QByteArray write(int catalog, int info) const
    {
        QByteArray out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
        QList<qsizetype> offsets;
        for (qsizetype i = 0; i < m_bodies.size(); ++i) {
            offsets.append(out.size());
            out += QByteArray::number(i + 1) + " 0 obj\n" + m_bodies.at(i) + "\nendobj\n";
        }
        // The cross-reference table as a compressed stream, the last object: seven bytes an
        // object before compression where the plain table takes twenty, and a long report has
        // thousands of objects.
        const qsizetype xref = out.size();
        offsets.append(xref);
        QByteArray table;
        table.reserve((offsets.size() + 1) * 7);
        const auto entry = [&table](char type, quint32 offset, quint16 generation) {
            table.append(type);
            for (int shift = 24; shift >= 0; shift -= 8)
                table.append(char((offset >> shift) & 0xFF));
            table.append(char(generation >> 8));
            table.append(char(generation & 0xFF));
        };
        entry(0, 0, 0xFFFF);
        for (qsizetype offset : std::as_const(offsets))
            entry(1, quint32(offset), 0);
        const QByteArray body = deflate(table);
        const QByteArray size = QByteArray::number(offsets.size() + 1);
        out += QByteArray::number(offsets.size()) + " 0 obj\n<< /Type /XRef /Size " + size
               + " /W [1 4 2] /Root " + QByteArray::number(catalog) + " 0 R /Info "
               + QByteArray::number(info) + " 0 R /Filter /FlateDecode /Length "
               + QByteArray::number(body.size()) + " >>\nstream\n" + body
               + "\nendstream\nendobj\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        return out;
    }

private:
    int addBody(QByteArray dictionaryEntries, const QByteArray &body, bool compressed)
    {
        QByteArray object = "<< " + dictionaryEntries;
        if (compressed)
            object += " /Filter /FlateDecode";
        object += " /Length " + QByteArray::number(body.size()) + " >>\nstream\n" + body
                  + "\nendstream";
        return add(object);
    }

    QList<QByteArray> m_bodies;
};

QByteArray toUnicodeCMap(const QMap<quint32, QString> &unicode)
{
    QByteArray out = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                     "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    QList<QByteArray> entries;
    for (auto it = unicode.cbegin(); it != unicode.cend(); ++it)
        entries.append("<" + hex4(it.key()) + "> <" + utf16Hex(it.value()) + ">\n");
    for (qsizetype start = 0; start < entries.size(); start += 100) {
        const qsizetype count = std::min<qsizetype>(100, entries.size() - start);
        out += QByteArray::number(count) + " beginbfchar\n";
        for (qsizetype i = start; i < start + count; ++i)
            out += entries.at(i);
        out += "endbfchar\n";
    }
    out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return out;
}

} // namespace

PdfDocumentWriter::PdfDocumentWriter(const QSizeF &pageSizePoints)
    : m_pageSize(pageSizePoints)
{
    newPage();
}

PdfDocumentWriter::~PdfDocumentWriter() = default;

void PdfDocumentWriter::newPage()
{
    if (!m_pages.isEmpty())
        closeChain();
    m_repeatableStarts.clear();
    // Every page works with y pointing down from the top-left corner, as the layout does.
    QByteArray content = "1 0 0 -1 0 ";
    appendNumber(content, m_pageSize.height());
    content += " cm\n";
    m_pages.append(content);
    m_pageUses.append(QList<FormUse>());
    m_lastText.reset();
    m_wordBreak = false;
}

void PdfDocumentWriter::separateFromPrevious(const ShapedFont &font, double left, double right,
                                             double baseline, double fontSize)
{
    const std::optional<PlacedText> previous = m_lastText;
    m_lastText = PlacedText{&font, left, right, baseline, fontSize};
    const qint64 previousPiece = m_pieces++ - 1;
    const bool wordBreak = std::exchange(m_wordBreak, false);
    if (!previous || !wordBreak)
        return;
    // Pieces of one line drawn apart (a label and its value, "Page", "1", "of", "2") carry no
    // space of their own: readers that take only the characters written would glue them.
    // Pieces centred in one row may sit a little above or below each other.
    const double size = std::max(fontSize, previous->fontSize);
    if (std::abs(baseline - previous->baseline) > 0.35 * size)
        return;
    double from = 0;
    double to = 0;
    if (left >= previous->right) {
        from = previous->right;
        to = left;
    } else if (previous->left >= right) {
        from = right;
        to = previous->left;
    } else {
        return;
    }
    if (to - from < 0.08 * size)
        return; // touching pieces of one word, split only by the font that draws them
    const ShapedFont *spaceFont = font.nominalGlyph(U' ') != 0 ? &font : previous->font;
    if (spaceFont->nominalGlyph(U' ') == 0)
        return;
    // Filled, not invisible: a space has no ink either way, and readers built on mupdf drop an
    // invisible space that stands alone.
    QByteArray space;
    appendTextObject(space, *spaceFont, QStringLiteral(" "), QPointF(from, baseline),
                     std::min(fontSize, previous->fontSize), false, to - from, false, true);
    QByteArray &out = page();
    if (m_repeatableStarts.isEmpty() || previousPiece >= m_repeatableStarts.last().pieces) {
        out += space;
        return;
    }
    // The gap before a repeatable block's first piece depends on what stands before the block
    // (a footer's label after the page number): it goes just before the block, which then
    // stays the same from page to page.
    qsizetype &start = m_repeatableStarts.last().at;
    out.insert(start, space);
    for (FormUse &use : m_pageUses.last()) {
        if (use.at >= start)
            use.at += space.size();
    }
    start += space.size();
}

void PdfDocumentWriter::save()
{
    page() += "q\n";
}

void PdfDocumentWriter::restore()
{
    page() += "Q\n";
}

void PdfDocumentWriter::colorOperands(QByteArray &out, const QColor &color) const
{
    appendNumbers(out, {color.redF(), color.greenF(), color.blueF()});
}

QByteArray PdfDocumentWriter::alphaState(int alpha)
{
    auto it = m_alphaStates.find(alpha);
    if (it == m_alphaStates.end())
        it = m_alphaStates.insert(alpha, "A" + QByteArray::number(m_alphaStates.size() + 1));
    return *it;
}

void PdfDocumentWriter::setFillColor(const QColor &color)
{
    QByteArray &out = page();
    colorOperands(out, color);
    out += "rg\n";
    if (color.alpha() < 255 || !m_alphaStates.isEmpty())
        out += "/" + alphaState(color.alpha()) + " gs\n";
}

void PdfDocumentWriter::moveTo(double x, double y)
{
    QByteArray &out = page();
    appendNumbers(out, {x, y});
    out += "m\n";
}

void PdfDocumentWriter::lineTo(double x, double y)
{
    QByteArray &out = page();
    appendNumbers(out, {x, y});
    out += "l\n";
}

void PdfDocumentWriter::cubicTo(double x1, double y1, double x2, double y2, double x, double y)
{
    QByteArray &out = page();
    appendNumbers(out, {x1, y1, x2, y2, x, y});
    out += "c\n";
}

void PdfDocumentWriter::closePath()
{
    page() += "h\n";
}

void PdfDocumentWriter::fillPath()
{
    page() += "f\n";
}

void PdfDocumentWriter::fillRect(const QRectF &rect, const QColor &color)
{
    QByteArray &out = page();
    out += "q ";
    colorOperands(out, color);
    out += "rg ";
    if (color.alpha() < 255)
        out += "/" + alphaState(color.alpha()) + " gs ";
    appendNumbers(out, {rect.x(), rect.y(), rect.width(), rect.height()});
    out += "re f Q\n";
}

void PdfDocumentWriter::strokeLine(const QPointF &from, const QPointF &to, const QColor &color,
                                   double width)
{
    QByteArray &out = page();
    out += "q ";
    colorOperands(out, color);
    out += "RG ";
    appendNumber(out, width);
    out += " w ";
    appendNumbers(out, {from.x(), from.y()});
    out += "m ";
    appendNumbers(out, {to.x(), to.y()});
    out += "l S Q\n";
}

void PdfDocumentWriter::strokeLines(const QList<QLineF> &lines, const QColor &color, double width)
{
    if (lines.isEmpty())
        return;
    QByteArray &out = page();
    out += "q ";
    colorOperands(out, color);
    out += "RG ";
    appendNumber(out, width);
    out += " w\n";
    for (const QLineF &line : lines) {
        appendNumbers(out, {line.x1(), line.y1()});
        out += "m ";
        appendNumbers(out, {line.x2(), line.y2()});
        out += "l\n";
    }
    out += "S Q\n";
}

int PdfDocumentWriter::glyphForm(quint64 fontId, quint32 glyphId, const GlyphOutline &outline)
{
    const QPair<quint64, quint32> key(fontId, glyphId);
    auto found = m_glyphFormIndex.constFind(key);
    if (found != m_glyphFormIndex.constEnd())
        return *found;
    if (outline.isEmpty()) {
        m_glyphFormIndex.insert(key, -1);
        return -1;
    }
    GlyphForm form;
    form.resourceName = "G" + QByteArray::number(m_glyphForms.size() + 1);
    // In the form, font units with y up; the placement flips it onto the page. Whole units are
    // a thousandth of an em or finer, far below what a page shows, and keep the file small.
    const auto r = [](double value) { return std::round(value); };
    for (const GlyphPathCommand &command : outline.commands()) {
        switch (command.kind) {
        case GlyphPathCommand::MoveTo:
            appendNumbers(form.content, {r(command.x), r(command.y)});
            form.content += "m\n";
            break;
        case GlyphPathCommand::LineTo:
            appendNumbers(form.content, {r(command.x), r(command.y)});
            form.content += "l\n";
            break;
        case GlyphPathCommand::CubicTo:
            appendNumbers(form.content, {r(command.x1), r(command.y1), r(command.x2), r(command.y2),
                                         r(command.x), r(command.y)});
            form.content += "c\n";
            break;
        case GlyphPathCommand::ClosePath:
            form.content += "h\n";
            break;
        }
        form.box |= QRectF(command.x - 1, command.y - 1, 2, 2);
    }
    form.content += "f\n";
    m_glyphForms.append(form);
    const int index = int(m_glyphForms.size() - 1);
    m_glyphFormIndex.insert(key, index);
    return index;
}

void PdfDocumentWriter::closeChain()
{
    if (m_chain) {
        m_pages.last() += "Q\n";
        m_chain.reset();
    }
}

void PdfDocumentWriter::placeForm(int index, const QPointF &origin, double scale)
{
    const GlyphForm &form = m_glyphForms.at(index);
    QByteArray &out = m_pages.last();
    if (m_chain && m_chain->scale == scale) {
        // From the last placement, in whole font units of this scale (a few thousandths of a
        // point); each is counted from the chain's start, so the rounding never adds up.
        const qint64 x = std::llround((origin.x() - m_chain->origin.x()) / scale);
        const qint64 y = std::llround((m_chain->origin.y() - origin.y()) / scale);
        if (x != m_chain->x || y != m_chain->y) {
            out += "1 0 0 1 ";
            out += QByteArray::number(x - m_chain->x);
            out += ' ';
            out += QByteArray::number(y - m_chain->y);
            out += " cm ";
        }
        m_chain->x = x;
        m_chain->y = y;
    } else {
        closeChain();
        out += "q ";
        // The scale takes points per font unit (9 pt over 2048 units is 0.0043945): three
        // decimals would draw the glyphs a tenth too small and a run's glyphs too close together.
        const QByteArray precise = QByteArray::number(scale, 'f', 8);
        qsizetype end = precise.size();
        while (end > 0 && precise.at(end - 1) == '0')
            --end;
        const QByteArray written =
            precise.left(end).endsWith('.') ? precise.left(end - 1) : precise.left(end);
        out += written + " 0 0 -" + written + ' ';
        appendNumbers(out, {origin.x(), origin.y()});
        out += "cm ";
        m_chain = PlacementChain{scale, origin, 0, 0};
    }
    if (form.inlinable)
        m_pageUses.last().append({out.size(), form.resourceName.size() + 4, index});
    out += '/';
    out += form.resourceName;
    out += " Do\n";
}

namespace {

// Whether content leaves the graphics state as it found it: every change inside q … Q.
bool keepsGraphicsState(const QByteArray &content)
{
    static const QSet<QByteArray> changes = {"cm", "rg", "RG", "g", "G", "k", "K", "cs", "CS",
                                             "sc", "scn", "SC", "SCN", "gs", "w", "J", "j",
                                             "M", "d", "ri", "i", "W", "W*"};
    int depth = 0;
    for (const QByteArray &token : content.split('\n').join(' ').split(' ')) {
        if (token == "q") {
            ++depth;
        } else if (token == "Q") {
            if (--depth < 0)
                return false;
        } else if (depth == 0 && changes.contains(token)) {
            return false;
        }
    }
    return depth == 0;
}

} // namespace

void PdfDocumentWriter::beginRepeatable()
{
    m_repeatableStarts.append({page().size(), m_pieces});
}

void PdfDocumentWriter::endRepeatable()
{
    if (m_repeatableStarts.isEmpty())
        return;
    QByteArray &out = page();
    const qsizetype start = m_repeatableStarts.takeLast().at;
    if (start >= out.size())
        return;
    const QByteArray block = out.mid(start);
    if (!keepsGraphicsState(block))
        return; // drawn in place, as it came
    QList<FormUse> &uses = m_pageUses.last();
    const auto first = std::find_if(uses.begin(), uses.end(),
                                    [start](const FormUse &use) { return use.at >= start; });
    QList<FormUse> inside(first, uses.end());
    uses.erase(first, uses.end());
    auto found = m_blockFormIndex.constFind(block);
    if (found == m_blockFormIndex.constEnd()) {
        GlyphForm form;
        form.resourceName = "B" + QByteArray::number(m_blockFormIndex.size() + 1);
        form.content = block;
        form.box = QRectF(QPointF(0, 0), m_pageSize);
        form.usesForms = true;
        form.inlinable = true;
        for (FormUse &use : inside)
            use.at -= start;
        form.uses = std::move(inside);
        m_glyphForms.append(form);
        found = m_blockFormIndex.insert(block, int(m_glyphForms.size() - 1));
    }
    const GlyphForm &form = m_glyphForms.at(*found);
    out.truncate(start);
    uses.append({out.size(), form.resourceName.size() + 4, *found});
    out += '/';
    out += form.resourceName;
    out += " Do\n";
}

QByteArray PdfDocumentWriter::expanded(const QByteArray &content, const QList<FormUse> &uses,
                                       const QList<int> &named) const
{
    QByteArray out;
    out.reserve(content.size());
    qsizetype from = 0;
    for (const FormUse &use : uses) {
        if (named.at(use.form) > 1)
            continue;
        out.append(content.constData() + from, use.at - from);
        const GlyphForm &form = m_glyphForms.at(use.form);
        out += "q\n";
        out += expanded(form.content, form.uses, named);
        out += 'Q';
        from = use.at + use.length;
    }
    if (from == 0)
        return content;
    out.append(content.constData() + from, content.size() - from);
    return out;
}

void PdfDocumentWriter::fillGlyph(const ShapedFont &font, quint32 glyphId,
                                  const GlyphOutline &outline, const QPointF &origin, double scale)
{
    const int index = glyphForm(canonicalFontId(*font.pdfFont()), glyphId, outline);
    if (index >= 0)
        placeForm(index, origin, scale);
}

void PdfDocumentWriter::fillGlyphRun(const ShapedFont &font, const QList<ShapedGlyph> &glyphs,
                                     const QPointF &origin, double scale)
{
    // The run form without text, placed at the scale asked for.
    drawShapedRun(font, glyphs, QString(), false, origin, scale * font.unitsPerEm());
}

quint64 PdfDocumentWriter::canonicalFontId(const PdfFontProgram &program)
{
    const auto known = m_canonicalIds.constFind(program.id);
    if (known != m_canonicalIds.constEnd())
        return *known;
    const QByteArray content = program.contentKey();
    auto same = m_idsByContent.constFind(content);
    if (same == m_idsByContent.constEnd())
        same = m_idsByContent.insert(content, program.id);
    const quint64 id = *same;
    m_canonicalIds.insert(program.id, id);
    return id;
}

PdfDocumentWriter::FontUse &PdfDocumentWriter::fontUse(const ShapedFont &font)
{
    const auto program = font.pdfFont();
    const quint64 id = canonicalFontId(*program);
    auto it = m_fonts.find(id);
    if (it == m_fonts.end()) {
        FontUse use;
        use.program = program;
        use.resourceName = "F" + QByteArray::number(m_fonts.size() + 1);
        it = m_fonts.emplace(id, std::move(use)).first;
    }
    return it->second;
}

void PdfDocumentWriter::appendTextObject(QByteArray &out, const ShapedFont &font,
                                         const QString &text, const QPointF &baseline,
                                         double fontSize, bool invisible, double fitWidth,
                                         bool rightToLeft, bool yDown)
{
    FontUse &use = fontUse(font);
    const int unitsPerEm = font.unitsPerEm();
    QList<quint32> glyphs;
    QList<double> widths; // thousandths of an em
    qint64 advance = 0;
    for (const char32_t codePoint : HarfBuzzUnicodeProperties::codePoints(text)) {
        const quint32 glyph = font.nominalGlyph(codePoint);
        const int glyphAdvance = font.glyphAdvance(glyph);
        advance += glyphAdvance;
        if (!use.widths.contains(glyph))
            use.widths.insert(glyph, int(std::lround(glyphAdvance * 1000.0 / unitsPerEm)));
        if (glyph != 0 && !use.unicode.contains(glyph)) {
            char32_t single[1] = {codePoint};
            use.unicode.insert(glyph, QString::fromUcs4(single, 1));
        }
        glyphs.append(glyph);
        widths.append(glyphAdvance * 1000.0 / unitsPerEm);
    }
    const double naturalWidth = double(advance) * fontSize / unitsPerEm;
    double horizontalScale = 100;
    if (fitWidth > 0 && naturalWidth > 0)
        horizontalScale = 100.0 * fitWidth / naturalWidth;
    out += "BT /";
    out += use.resourceName;
    out += ' ';
    appendNumber(out, fontSize);
    out += invisible ? " Tf 3 Tr " : " Tf 0 Tr ";
    appendNumber(out, horizontalScale);
    out += yDown ? " Tz 1 0 0 -1 " : " Tz 1 0 0 1 ";
    if (!rightToLeft) {
        appendNumbers(out, {baseline.x(), baseline.y()});
        out += "Tm <";
        for (const quint32 glyph : std::as_const(glyphs))
            appendHex4(out, glyph);
        out += "> Tj ET\n";
        return;
    }
    // Reading order from the right end: the first character stands at the right, and after
    // each one the pen goes back over it and over the next (a positive TJ number moves left).
    // A character without width (the non-joiner) steps a thousandth of an em into its left
    // neighbour, so a reader that sorts by place keeps it between its two letters.
    for (double &width : widths)
        width = std::max(std::round(width), 1.0);
    const double stretch = horizontalScale / 100.0;
    const double right = baseline.x() + naturalWidth * stretch;
    appendNumbers(out, {right - widths.first() * fontSize / 1000.0 * stretch, baseline.y()});
    out += "Tm [<";
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        if (i > 0) {
            out += "> ";
            appendNumber(out, widths.at(i - 1) + widths.at(i));
            out += " <";
        }
        appendHex4(out, glyphs.at(i));
    }
    out += ">] TJ ET\n";
}

void PdfDocumentWriter::drawText(const ShapedFont &font, const QString &text,
                                 const QPointF &baseline, double fontSize, bool invisible,
                                 double fitWidth, bool rightToLeft)
{
    if (text.isEmpty())
        return;
    double width = fitWidth;
    if (width <= 0) {
        qint64 advance = 0;
        for (const char32_t codePoint : HarfBuzzUnicodeProperties::codePoints(text))
            advance += font.glyphAdvance(font.nominalGlyph(codePoint));
        width = double(advance) * fontSize / font.unitsPerEm();
    }
    separateFromPrevious(font, baseline.x(), baseline.x() + width, baseline.y(), fontSize);
    appendTextObject(page(), font, text, baseline, fontSize, invisible, fitWidth, rightToLeft, true);
}

void PdfDocumentWriter::drawShapedRun(const ShapedFont &font, const QList<ShapedGlyph> &glyphs,
                                      const QString &text, bool rightToLeft,
                                      const QPointF &origin, double fontSize)
{
    // A table repeats the same names, words and currencies on every row: each run, its glyphs
    // and its searchable text, is one form made once and placed wherever it stands. Inside,
    // font units with y up: the text is set at the em size, stretched over the run's advance.
    const quint64 fontId = canonicalFontId(*font.pdfFont());
    QByteArray key;
    key.reserve(qsizetype(sizeof(quint64) + 1 + glyphs.size() * 16 + text.size() * 2));
    key.append(reinterpret_cast<const char *>(&fontId), sizeof fontId);
    key.append(rightToLeft ? 'r' : 'l');
    for (const ShapedGlyph &glyph : glyphs) {
        const qint32 values[4] = {qint32(glyph.glyphId), glyph.xAdvance, glyph.xOffset, glyph.yOffset};
        key.append(reinterpret_cast<const char *>(values), sizeof values);
    }
    key.append(reinterpret_cast<const char *>(text.constData()), text.size() * qsizetype(sizeof(QChar)));
    auto found = m_runFormIndex.constFind(key);
    if (found == m_runFormIndex.constEnd()) {
        qint64 signedAdvance = 0;
        for (const ShapedGlyph &glyph : glyphs)
            signedAdvance += glyph.xAdvance;
        const qint64 advance = std::llabs(signedAdvance);
        GlyphForm run;
        run.usesForms = true;
        run.inlinable = true;
        int placed = 0;
        if (!text.isEmpty()) {
            appendTextObject(run.content, font, text, QPointF(0, 0), font.unitsPerEm(), true,
                             double(advance), rightToLeft, false);
            const ShapedFontMetrics &metrics = font.metrics();
            run.box = QRectF(0, metrics.descender, double(std::max<qint64>(advance, 1)),
                             metrics.ascender - metrics.descender);
            ++placed;
        }
        qint64 pen = signedAdvance < 0 ? -signedAdvance : 0;
        qint64 atX = 0;
        qint64 atY = 0;
        for (const ShapedGlyph &glyph : glyphs) {
            const int index = glyphForm(fontId, glyph.glyphId, font.glyphOutline(glyph.glyphId));
            if (index >= 0) {
                const qint64 x = glyph.xOffset + pen;
                const qint64 y = glyph.yOffset;
                const GlyphForm &form = m_glyphForms.at(index);
                run.content += "1 0 0 1 " + QByteArray::number(x - atX) + ' '
                               + QByteArray::number(y - atY) + " cm /" + form.resourceName + " Do\n";
                run.box |= form.box.translated(double(x), double(y));
                atX = x;
                atY = y;
                ++placed;
            }
            pen += glyph.xAdvance;
        }
        int index = -1;
        if (placed > 0) {
            run.resourceName = "R" + QByteArray::number(m_runFormIndex.size() + 1);
            m_glyphForms.append(run);
            index = int(m_glyphForms.size() - 1);
        }
        found = m_runFormIndex.insert(key, index);
    }
    if (*found < 0)
        return;
    if (!text.isEmpty()) {
        qint64 advance = 0;
        for (const ShapedGlyph &glyph : glyphs)
            advance += glyph.xAdvance;
        const double width = double(std::llabs(advance)) * fontSize / font.unitsPerEm();
        separateFromPrevious(font, origin.x(), origin.x() + width, origin.y(), fontSize);
    }
    placeForm(*found, origin, fontSize / font.unitsPerEm());
}

QByteArray PdfDocumentWriter::toPdf() const
{
    ObjectList objects;
    const int catalog = objects.reserve();
    const int pages = objects.reserve();
    const int resources = objects.reserve();

    QByteArray fontEntries;
    for (const auto &[id, use] : m_fonts) {
        const PdfFontProgram &program = *use.program;
        const double unit = 1000.0 / program.metrics.unitsPerEm;
        // Cut once per face per document, to the glyphs its text used.
        QSet<quint32> used;
        for (auto glyph = use.widths.cbegin(); glyph != use.widths.cend(); ++glyph)
            used.insert(glyph.key());
        const QByteArray subset = FontSubset::subset(program.bytes, used);
        QByteArray name = program.postScriptName.toLatin1();
        int fontFile = 0;
        if (subset.isEmpty()) {
            fontFile = objects.addDeflatedStream(
                "/Length1 " + QByteArray::number(program.bytes.size()), program.deflatedBytes());
        } else {
            name = FontSubset::tag(used) + "+" + name;
            fontFile = objects.addStream("/Length1 " + QByteArray::number(subset.size()), subset);
        }
        QByteArray box;
        appendNumbers(box, {program.boundingBox.left() * unit, program.boundingBox.top() * unit,
                            program.boundingBox.right() * unit,
                            program.boundingBox.bottom() * unit});
        const int descriptor = objects.add(
            "<< /Type /FontDescriptor /FontName /" + name + " /Flags 4 /FontBBox [" + box.trimmed()
            + "] /ItalicAngle 0 /Ascent "
            + QByteArray::number(qRound(program.metrics.ascender * unit)) + " /Descent "
            + QByteArray::number(qRound(program.metrics.descender * unit))
            + " /CapHeight " + QByteArray::number(qRound(program.metrics.ascender * unit))
            + " /StemV 80 /FontFile2 " + QByteArray::number(fontFile) + " 0 R >>");
        QByteArray widths;
        for (auto it = use.widths.cbegin(); it != use.widths.cend(); ++it)
            widths += QByteArray::number(it.key()) + " [" + QByteArray::number(it.value()) + "] ";
        const int cidFont = objects.add(
            "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name
            + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
              " /FontDescriptor "
            + QByteArray::number(descriptor) + " 0 R /CIDToGIDMap /Identity /W [" + widths
            + "] >>");
        const int toUnicode = objects.addStream(QByteArray(), toUnicodeCMap(use.unicode));
        const int type0 = objects.add("<< /Type /Font /Subtype /Type0 /BaseFont /" + name
                                      + " /Encoding /Identity-H /DescendantFonts ["
                                      + QByteArray::number(cidFont) + " 0 R] /ToUnicode "
                                      + QByteArray::number(toUnicode) + " 0 R >>");
        fontEntries += "/" + use.resourceName + " " + QByteArray::number(type0) + " 0 R ";
    }

    // How often each run and block is named; one named once is written where it is named.
    QList<int> named(m_glyphForms.size(), 0);
    for (const QList<FormUse> &uses : m_pageUses) {
        for (const FormUse &use : uses)
            ++named[use.form];
    }
    for (const GlyphForm &form : m_glyphForms) {
        for (const FormUse &use : form.uses)
            ++named[use.form];
    }

    QByteArray formEntries;
    for (qsizetype i = 0; i < m_glyphForms.size(); ++i) {
        const GlyphForm &form = m_glyphForms.at(i);
        if (form.inlinable && named.at(i) <= 1)
            continue;
        QByteArray box;
        const QRectF bounds = form.box.isNull() ? QRectF(0, 0, 1, 1) : form.box;
        // Whole font units outward: a glyph form is one small object among hundreds, and every
        // byte of its dictionary counts.
        appendNumbers(box, {std::floor(bounds.left()), std::floor(bounds.top()),
                            std::ceil(bounds.right()), std::ceil(bounds.bottom())});
        QByteArray entries = "/Subtype /Form /BBox [" + box.trimmed() + "]";
        if (form.usesForms)
            entries += " /Resources " + QByteArray::number(resources) + " 0 R";
        // Forms are small and written once per document: the best compression costs little.
        const int object =
            objects.addDeflatedStream(entries, deflate(expanded(form.content, form.uses, named), 9));
        formEntries += "/" + form.resourceName + " " + QByteArray::number(object) + " 0 R ";
    }

    QByteArray stateEntries;
    for (auto it = m_alphaStates.cbegin(); it != m_alphaStates.cend(); ++it) {
        QByteArray alpha;
        appendNumber(alpha, it.key() / 255.0);
        stateEntries += "/" + it.value() + " << /Type /ExtGState /ca " + alpha + " /CA " + alpha
                        + " >> ";
    }
    objects.set(resources, "<< /ProcSet [/PDF /Text] /Font << " + fontEntries
                               + ">> /XObject << " + formEntries + ">> /ExtGState << "
                               + stateEntries + ">> >>");

    QByteArray mediaBox = "0 0 ";
    appendNumbers(mediaBox, {m_pageSize.width(), m_pageSize.height()});
    QByteArray kids;
    for (qsizetype i = 0; i < m_pages.size(); ++i) {
        QByteArray content = expanded(m_pages.at(i), m_pageUses.at(i), named);
        if (i == m_pages.size() - 1 && m_chain)
            content += "Q\n";
        const int stream = objects.addStream(QByteArray(), content);
        const int pageObject = objects.add("<< /Type /Page /Parent " + QByteArray::number(pages)
                                           + " 0 R /Contents " + QByteArray::number(stream) + " 0 R >>");
        kids += QByteArray::number(pageObject) + " 0 R ";
    }
    // Every page has the same size and resources: the page tree holds them once for all.
    objects.set(pages, "<< /Type /Pages /Kids [" + kids + "] /Count "
                           + QByteArray::number(m_pages.size()) + " /MediaBox [" + mediaBox.trimmed()
                           + "] /Resources " + QByteArray::number(resources) + " 0 R >>");
    objects.set(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(pages) + " 0 R >>");
    QByteArray info = "<< /Producer " + pdfTextString(QStringLiteral("VandriMel"));
    if (!m_title.isEmpty())
        info += " /Title " + pdfTextString(m_title);
    info += " >>";
    const int infoObject = objects.add(info);
    return objects.write(catalog, infoObject);
}

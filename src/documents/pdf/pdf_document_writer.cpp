#include "documents/pdf/pdf_document_writer.h"

#include "documents/pdf/font_subset.h"
#include "documents/shaping/harfbuzz_unicode_properties.h"
#include "documents/shaping/shaped_font.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The units of an em a run's text form is written in, whatever its font's.
constexpr int kTextFormUnits = 2048;

} // namespace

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

// A length in thousandths of a point as points with at most three decimals, as appendNumber
// writes it: positions then land where they would if each were written whole, and readers that
// rebuild lines and columns from places read the page as before.
void appendThousandths(QByteArray &out, qint64 value)
{
    if (value < 0) {
        out += '-';
        value = -value;
    }
    out += QByteArray::number(value / 1000);
    int fraction = int(value % 1000);
    if (fraction != 0) {
        int digits = 3;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        char text[3];
        for (int k = digits - 1; k >= 0; --k) {
            text[k] = char('0' + fraction % 10);
            fraction /= 10;
        }
        out += '.';
        out.append(text, digits);
    }
}

QByteArray numberText(double value)
{
    QByteArray out;
    PdfSyntax::appendNumber(out, value);
    return out;
}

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

const QByteArray kFilterEntry = "/Filter/FlateDecode";

} // namespace

class PdfDocumentWriter::ObjectList
{
public:
    int reserve()
    {
        m_bodies.append(QByteArray());
        return int(m_bodies.size());
    }
    void set(int number, QByteArray body) { m_bodies[number - 1] = std::move(body); }
    void pack(int number) { m_packed.insert(number); }
    int add(QByteArray body)
    {
        m_bodies.append(std::move(body));
        return int(m_bodies.size());
    }
    // An object kept in the compressed object stream: a long report has a page object per
    // page, each a line of text that compresses to a few bytes there, and a short statement
    // three font dictionaries per face.
    int addPacked(QByteArray body)
    {
        const int number = add(std::move(body));
        m_packed.insert(number);
        return number;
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
        // Each object's place: its offset in the file, or its index in the object stream.
        QList<qsizetype> offsets;
        QByteArray packedNumbers;
        QByteArray packedBodies;
        int packedCount = 0;
        const int objectStream = int(m_bodies.size()) + 1;
        for (qsizetype i = 0; i < m_bodies.size(); ++i) {
            if (m_packed.contains(int(i + 1))) {
                offsets.append(packedCount++);
                packedNumbers += QByteArray::number(i + 1) + ' '
                                 + QByteArray::number(packedBodies.size()) + ' ';
                packedBodies += m_bodies.at(i) + '\n';
                continue;
            }
            offsets.append(out.size());
            out += QByteArray::number(i + 1) + " 0 obj\n" + m_bodies.at(i) + "\nendobj\n";
        }
        const bool packing = packedCount > 0;
        if (packing) {
            offsets.append(out.size());
            const QByteArray body = deflate(packedNumbers + packedBodies);
            out += QByteArray::number(objectStream) + " 0 obj\n<< /Type /ObjStm /N "
                   + QByteArray::number(packedCount) + " /First "
                   + QByteArray::number(packedNumbers.size()) + " /Filter /FlateDecode /Length "
                   + QByteArray::number(body.size()) + " >>\nstream\n" + body
                   + "\nendstream\nendobj\n";
        }
        // The cross-reference table as a compressed stream, the last object: a few bytes an
        // object before compression where the plain table takes twenty, and a long report has
        // thousands of objects. Offsets take as many bytes as the file's length needs.
        const qsizetype xref = out.size();
        offsets.append(xref);
        int offsetBytes = 1;
        while (offsetBytes < 4 && (quint64(xref) >> (8 * offsetBytes)) != 0)
            ++offsetBytes;
        QByteArray table;
        table.reserve((offsets.size() + 1) * (offsetBytes + 3));
        const auto entry = [&table, offsetBytes](char type, quint32 offset, quint16 second) {
            table.append(type);
            for (int shift = 8 * (offsetBytes - 1); shift >= 0; shift -= 8)
                table.append(char((offset >> shift) & 0xFF));
            table.append(char(second >> 8));
            table.append(char(second & 0xFF));
        };
        entry(0, 0, 0xFFFF);
        for (qsizetype i = 0; i < offsets.size(); ++i) {
            if (m_packed.contains(int(i + 1)))
                entry(2, quint32(objectStream), quint16(offsets.at(i)));
            else
                entry(1, quint32(offsets.at(i)), 0);
        }
        const QByteArray body = deflate(table);
        const QByteArray size = QByteArray::number(offsets.size() + 1);
        out += QByteArray::number(offsets.size()) + " 0 obj\n<< /Type /XRef /Size " + size
               + " /W [1 " + QByteArray::number(offsetBytes) + " 2] /Root "
               + QByteArray::number(catalog) + " 0 R /Info "
               + QByteArray::number(info) + " 0 R /Filter /FlateDecode /Length "
               + QByteArray::number(body.size()) + " >>\nstream\n" + body
               + "\nendstream\nendobj\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        return out;
    }

private:
    int addBody(QByteArray dictionaryEntries, const QByteArray &body, bool compressed)
    {
        // No blanks where a name or bracket delimits anyway: a report has a stream for every
        // page and every repeated run.
        QByteArray object = "<<" + dictionaryEntries;
        if (compressed)
            object += kFilterEntry;
        object += "/Length " + QByteArray::number(body.size()) + " >>\nstream\n" + body
                  + "\nendstream";
        return add(object);
    }

    QList<QByteArray> m_bodies;
    QSet<int> m_packed;
};

namespace {

// A string's codes are one byte below 0xC0 and two bytes from 0xC000 (see FontUse::code).
constexpr quint16 kNarrowEnd = 0xC0;
constexpr quint16 kWideStart = 0xC000;
const QByteArray kCodeSpace = "2 begincodespacerange\n<00> <BF>\n<C000> <FFFF>\nendcodespacerange\n";

QByteArray codeHex(quint16 code)
{
    QByteArray out;
    if (code < kNarrowEnd) {
        static const char digits[] = "0123456789ABCDEF";
        out += digits[code >> 4];
        out += digits[code & 0xF];
    } else {
        appendHex4(out, code);
    }
    return out;
}

// Entries in blocks of at most a hundred, as CMap files keep them.
QByteArray cmapEntries(const QList<QByteArray> &entries, const char *begin, const char *end)
{
    QByteArray out;
    for (qsizetype start = 0; start < entries.size(); start += 100) {
        const qsizetype count = std::min<qsizetype>(100, entries.size() - start);
        out += QByteArray::number(count) + ' ' + begin + '\n';
        for (qsizetype i = start; i < start + count; ++i)
            out += entries.at(i);
        out += QByteArray(end) + '\n';
    }
    return out;
}

QByteArray toUnicodeCMap(const QMap<quint16, QString> &unicode)
{
    QByteArray out = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                     + kCodeSpace;
    QList<QByteArray> entries;
    for (auto it = unicode.cbegin(); it != unicode.cend(); ++it)
        entries.append("<" + codeHex(it.key()) + "> <" + utf16Hex(*it) + ">\n");
    out += cmapEntries(entries, "beginbfchar", "endbfchar");
    out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return out;
}

// The font's encoding: each code is its own CID, and the CIDToGIDMap takes it to its glyph.
// Readers built on mupdf file the text of each character under its CID in a map with the
// encoding's code space, so CIDs stay inside it.
QByteArray encodingCMap(const QByteArray &name)
{
    return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
           "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def\n"
           "/CMapName /"
           + name + " def\n/CMapType 1 def\n" + kCodeSpace
           + "2 begincidrange\n<00> <BF> 0\n<C000> <FFFF> 49152\nendcidrange\n"
             "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

// Two bytes per CID from 0, each the glyph of that code (0 where no code is used).
QByteArray cidToGlyphMap(const QMap<quint16, quint32> &glyphsByCode)
{
    const int count = glyphsByCode.isEmpty() ? 1 : glyphsByCode.lastKey() + 1;
    QByteArray out(count * 2, '\0');
    for (auto it = glyphsByCode.cbegin(); it != glyphsByCode.cend(); ++it) {
        out[it.key() * 2] = char((it.value() >> 8) & 0xFF);
        out[it.key() * 2 + 1] = char(it.value() & 0xFF);
    }
    return out;
}

// The codes as a literal string of their bytes (a Latin word reads as itself): a byte a
// literal string cannot hold as it is goes escaped, a line end included, which a reader would
// otherwise take as a plain newline.
void appendCodes(QByteArray &out, const QList<quint16> &codes)
{
    const auto byte = [&out](quint8 value) {
        switch (value) {
        case '(':
        case ')':
        case '\\':
            out += '\\';
            out += char(value);
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += char(value);
        }
    };
    out += '(';
    for (const quint16 code : codes) {
        if (code >= kNarrowEnd)
            byte(quint8(code >> 8));
        byte(quint8(code & 0xFF));
    }
    out += ')';
}

} // namespace

quint16 PdfDocumentWriter::FontUse::code(quint32 glyph, const QString &text, int width)
{
    const QPair<quint64, QString> key((quint64(glyph) << 32) | quint32(width), text);
    const auto known = codes.constFind(key);
    if (known != codes.cend())
        return *known;
    // Bytes a literal string holds only escaped are left to two-byte codes.
    const auto free = [this](quint16 candidate) {
        return candidate != '(' && candidate != ')' && candidate != '\\' && candidate != '\r'
               && candidate != '\n' && !glyphsByCode.contains(candidate);
    };
    quint16 code = 0;
    const char16_t first = text.size() == 1 ? text.at(0).unicode() : 0;
    if (first >= 0x20 && first < 0x7F && free(quint16(first))) {
        code = quint16(first);
    } else {
        while (nextNarrow < kNarrowEnd && !free(nextNarrow))
            ++nextNarrow;
        code = nextNarrow < kNarrowEnd ? nextNarrow++ : nextWide++;
    }
    codes.insert(key, code);
    glyphsByCode.insert(code, glyph);
    glyphs.insert(glyph);
    widths.insert(code, width);
    if (!text.isEmpty())
        unicode.insert(code, text);
    return code;
}

PdfDocumentWriter::PdfDocumentWriter(const QSizeF &pageSizePoints)
    : m_pageSize(pageSizePoints)
{
    newPage();
}

PdfDocumentWriter::~PdfDocumentWriter() = default;

void PdfDocumentWriter::newPage()
{
    if (!m_pages.isEmpty()) {
        closeOpen();
        for (qsizetype i = 0; i < m_frameEntries.size(); ++i)
            m_pages.last() += "Q\n";
    }
    m_repeatableStarts.clear();
    // Every page works with y pointing down from the top-left corner, as the layout does. The
    // drawing stands in one q … Q frame: moving the origin from piece to piece keeps each
    // position short, and "Q q" brings the corner back for drawing in page coordinates.
    QByteArray content = "1 0 0 -1 0 ";
    appendNumber(content, m_pageSize.height());
    content += " cm\nq\n";
    m_pages.append(content);
    m_pageUses.append(QList<FormUse>());
    m_lastText.reset();
    m_wordBreak = false;
    m_cellBreak = false;
    m_leadingSpace = false;
    m_open = Open::Nothing;
    m_chain.reset();
    m_originX = 0;
    m_originY = 0;
    m_fill = Qt::black;
    EmittedState defaults;
    defaults.fill = QColor(Qt::black);
    defaults.renderMode = 0;
    defaults.horizontalScale = "100";
    m_emitted = defaults;
    m_frameEntries = {defaults};
}

QByteArray &PdfDocumentWriter::page()
{
    closeOpen();
    // What follows is drawn in page coordinates: the blocks it stands in are fixed where they
    // are.
    for (RepeatableStart &block : m_repeatableStarts)
        block.fixed = true;
    QByteArray &out = m_pages.last();
    if (m_originX != 0 || m_originY != 0) {
        out += "Q q\n";
        m_emitted = m_frameEntries.last();
        m_originX = 0;
        m_originY = 0;
    }
    return out;
}

void PdfDocumentWriter::closeText()
{
    if (m_open == Open::Text) {
        m_pages.last() += "ET\n";
        m_open = Open::Chain;
    }
}

void PdfDocumentWriter::closeOpen()
{
    closeText();
    closeChain();
}

void PdfDocumentWriter::moveOrigin(qint64 x, qint64 y)
{
    if (x == m_originX && y == m_originY)
        return;
    QByteArray &out = m_pages.last();
    const qsizetype before = out.size();
    out += "1 0 0 1 ";
    appendThousandths(out, x - m_originX);
    out += ' ';
    appendThousandths(out, y - m_originY);
    out += " cm ";
    // A block's first move, from the page's corner, before anything else in it.
    if (!m_repeatableStarts.isEmpty() && m_repeatableStarts.last().at + 2 == before
        && m_originX == 0 && m_originY == 0) {
        RepeatableStart &block = m_repeatableStarts.last();
        block.firstMoveLength = out.size() - before;
        block.firstMoveX = x;
        block.firstMoveY = y;
    }
    m_originX = x;
    m_originY = y;
}

void PdfDocumentWriter::syncFill(QByteArray &out)
{
    const QColor &fill = m_fill;
    const std::optional<QColor> &known = m_emitted.fill;
    if (!known || known->rgb() != fill.rgb()) {
        colorOperands(out, fill);
        out += "rg ";
    }
    const bool alphaKnown = known && known->alpha() == fill.alpha();
    if (!alphaKnown && (fill.alpha() < 255 || !m_alphaStates.isEmpty()))
        out += "/" + alphaState(fill.alpha()) + " gs ";
    m_emitted.fill = fill;
}

void PdfDocumentWriter::separateFromPrevious(const ShapedFont &font, double left, double right,
                                             double baseline, double fontSize)
{
    const std::optional<PlacedText> previous = m_lastText;
    m_lastText = PlacedText{&font, left, right, baseline, fontSize};
    const qint64 previousPiece = m_pieces++ - 1;
    const bool wordBreak = std::exchange(m_wordBreak, false);
    const bool cellBreak = std::exchange(m_cellBreak, false);
    if (!previous || !(wordBreak || cellBreak))
        return;
    const double size = std::max(fontSize, previous->fontSize);
    if (cellBreak) {
        // Readers built on mupdf run a character on into the line before it when their
        // baselines are less than 0.8 of its size apart, across a column and without a space
        // ("Rahimi 4بانکي" of a two-line name and the currency beside it): the next cell's
        // text begins with a space of its own.
        m_leadingSpace = std::abs(baseline - previous->baseline) < size;
        return;
    }
    // Pieces of one line drawn apart (a label and its value, "Page", "1", "of", "2") carry no
    // space of their own: readers that take only the characters written would glue them.
    // Pieces centred in one row may sit a little above or below each other.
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
    const double spaceSize = std::min(fontSize, previous->fontSize);
    if (m_repeatableStarts.isEmpty() || previousPiece >= m_repeatableStarts.last().pieces) {
        appendPageText(*spaceFont, QStringLiteral(" "), QPointF(from, baseline), spaceSize, false,
                       to - from, false);
        return;
    }
    // The gap before a repeatable block's first piece depends on what stands before the block
    // (a footer's label after the page number): it goes just before the block, which then
    // stays the same from page to page. The origin is the page's corner there, and q … Q
    // keeps its text settings from what the writer knows of the state.
    QByteArray space = "q ";
    appendTextObject(space, *spaceFont, QStringLiteral(" "), QPointF(from, baseline), spaceSize,
                     false, to - from, false, true);
    space += "Q\n";
    QByteArray &out = m_pages.last();
    qsizetype &start = m_repeatableStarts.last().at;
    out.insert(start, space);
    for (FormUse &use : m_pageUses.last()) {
        if (use.at >= start)
            use.at += space.size();
    }
    start += space.size();
}

// The colour is the drawing's only state: saving and restoring it costs no content, and it is
// written where something is filled in it.
void PdfDocumentWriter::save()
{
    m_savedFills.append(m_fill);
}

void PdfDocumentWriter::restore()
{
    if (!m_savedFills.isEmpty())
        m_fill = m_savedFills.takeLast();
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
    m_fill = color;
}

void PdfDocumentWriter::moveTo(double x, double y)
{
    QByteArray &out = page();
    syncFill(out);
    appendNumbers(out, {x, y});
    out += "m\n";
}

void PdfDocumentWriter::lineTo(double x, double y)
{
    QByteArray &out = m_pages.last();
    appendNumbers(out, {x, y});
    out += "l\n";
}

void PdfDocumentWriter::cubicTo(double x1, double y1, double x2, double y2, double x, double y)
{
    QByteArray &out = m_pages.last();
    appendNumbers(out, {x1, y1, x2, y2, x, y});
    out += "c\n";
}

void PdfDocumentWriter::closePath()
{
    m_pages.last() += "h\n";
}

void PdfDocumentWriter::fillPath()
{
    m_pages.last() += "f\n";
}

void PdfDocumentWriter::fillRect(const QRectF &rect, const QColor &color)
{
    // Inside an open chain in its units, edges rounded each on its own so that rectangles side
    // by side still meet: a row's background does not end the chain its text stands in.
    const bool chained = m_chain.has_value();
    if (chained)
        closeText();
    QByteArray &out = chained ? m_pages.last() : page();
    out += "q ";
    colorOperands(out, color);
    out += "rg ";
    if (color.alpha() < 255)
        out += "/" + alphaState(color.alpha()) + " gs ";
    if (chained) {
        const double unit = m_chain->scale;
        const qint64 left = std::llround((rect.left() - m_chain->origin.x()) / unit);
        const qint64 right = std::llround((rect.right() - m_chain->origin.x()) / unit);
        const qint64 bottom = std::llround((m_chain->origin.y() - rect.bottom()) / unit);
        const qint64 top = std::llround((m_chain->origin.y() - rect.top()) / unit);
        out += QByteArray::number(left - m_chain->x) + ' ' + QByteArray::number(bottom - m_chain->y)
               + ' ' + QByteArray::number(right - left) + ' ' + QByteArray::number(top - bottom);
        out += " re f Q\n";
        return;
    }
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
    // Upright lines of one extent (a table's column edges) are the same on page after page
    // but for how far down they reach: one form holds them at unit height, stretched to the
    // extent where it is placed. Upright lines keep their width under the stretch.
    QList<double> upright;
    const QLineF *first = nullptr;
    for (const QLineF &line : lines) {
        if (line.x1() != line.x2())
            continue;
        if (!first)
            first = &line;
        if (std::min(line.y1(), line.y2()) == std::min(first->y1(), first->y2())
            && std::max(line.y1(), line.y2()) == std::max(first->y1(), first->y2()))
            upright.append(line.x1());
    }
    if (upright.size() < 2)
        upright.clear();
    // Level lines of one extent (a table's row edges) stand where nothing stood on the page
    // before, but a table's rows repeat a few heights: each is drawn from the last one, moved
    // by the height between them.
    const QLineF *level = nullptr;
    int levels = 0;
    for (const QLineF &line : lines) {
        if (line.y1() != line.y2() || line.x1() == line.x2())
            continue;
        if (!level)
            level = &line;
        if (line.x1() == level->x1() && line.x2() == level->x2())
            ++levels;
    }
    if (levels < 2)
        level = nullptr;
    const auto isLevel = [level](const QLineF &line) {
        return level && line.y1() == line.y2() && line.x1() == level->x1()
               && line.x2() == level->x2();
    };
    QByteArray &out = page();
    QByteArray pen;
    colorOperands(pen, color);
    pen += "RG ";
    appendNumber(pen, width);
    pen += " w\n";
    out += "q " + pen;
    bool path = false;
    for (const QLineF &line : lines) {
        if (!upright.isEmpty() && line.x1() == line.x2() && upright.contains(line.x1())
            && std::min(line.y1(), line.y2()) == std::min(first->y1(), first->y2())
            && std::max(line.y1(), line.y2()) == std::max(first->y1(), first->y2()))
            continue;
        if (isLevel(line))
            continue;
        appendNumbers(out, {line.x1(), line.y1()});
        out += "m ";
        appendNumbers(out, {line.x2(), line.y2()});
        out += "l\n";
        path = true;
    }
    if (path || !level)
        out += "S ";
    if (level)
        appendLevelLines(out, lines, *level);
    out += "Q\n";
    if (upright.isEmpty())
        return;
    QByteArray content = pen;
    double left = upright.first();
    double right = left;
    for (const double x : std::as_const(upright)) {
        appendNumbers(content, {x, 0});
        content += "m ";
        appendNumbers(content, {x, 1});
        content += "l\n";
        left = std::min(left, x);
        right = std::max(right, x);
    }
    content += "S\n";
    auto found = m_strokeFormIndex.constFind(content);
    if (found == m_strokeFormIndex.constEnd()) {
        GlyphForm form;
        form.resourceName = "V" + QByteArray::number(m_strokeFormIndex.size() + 1);
        form.content = content;
        form.box = QRectF(left - width, -1, right - left + 2 * width, 3);
        m_glyphForms.append(form);
        found = m_strokeFormIndex.insert(content, int(m_glyphForms.size() - 1));
    }
    const double top = std::min(first->y1(), first->y2());
    const double bottom = std::max(first->y1(), first->y2());
    out += "q 1 0 0 ";
    appendNumbers(out, {bottom - top, 0, top});
    out += "cm /" + m_glyphForms.at(*found).resourceName + " Do Q\n";
}

void PdfDocumentWriter::appendLevelLines(QByteArray &out, const QList<QLineF> &lines,
                                         const QLineF &level)
{
    // Each move counts from the last line's place as written, so the lines land exactly where
    // they would if each were written whole.
    qint64 at = 0;
    for (const QLineF &line : lines) {
        if (line.y1() != line.y2() || line.x1() != level.x1() || line.x2() != level.x2())
            continue;
        const qint64 y = std::llround(line.y1() * 1000);
        out += "1 0 0 1 0 ";
        appendThousandths(out, y - at);
        out += " cm ";
        appendNumbers(out, {level.x1(), 0});
        out += "m ";
        appendNumbers(out, {level.x2(), 0});
        out += "l S\n";
        at = y;
    }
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
    closeText();
    if (m_open == Open::Chain) {
        m_pages.last() += "Q\n";
        m_emitted = m_chainEntry;
        m_chain.reset();
        m_open = Open::Nothing;
    }
}

namespace {

// A scale of points per font unit (9 pt over 2048 units is 0.0043945): three decimals would
// draw the glyphs a tenth too small and a run's glyphs too close together.
QByteArray scaleText(double value)
{
    const QByteArray precise = QByteArray::number(value, 'f', 8);
    qsizetype end = precise.size();
    while (end > 0 && precise.at(end - 1) == '0')
        --end;
    return precise.left(end).endsWith('.') ? precise.left(end - 1) : precise.left(end);
}

} // namespace

void PdfDocumentWriter::openChain(const QPointF &origin, double scale)
{
    closeChain();
    const qint64 x = std::llround(origin.x() * 1000);
    const qint64 y = std::llround(origin.y() * 1000);
    moveOrigin(x, y);
    QByteArray &out = m_pages.last();
    syncFill(out);
    m_chainEntry = m_emitted;
    const QByteArray written = scaleText(scale);
    out += "q " + written + " 0 0 -" + written + " 0 0 cm ";
    m_chain = PlacementChain{scale, 1, QPointF(double(x) / 1000, double(y) / 1000), 0, 0};
    m_open = Open::Chain;
}

void PdfDocumentWriter::placeForm(int index, const QPointF &origin, double scale,
                                  double widthScale)
{
    const GlyphForm &form = m_glyphForms.at(index);
    closeText();
    if (!m_chain)
        openChain(origin, scale);
    QByteArray &out = m_pages.last();
    // From the last placement, in whole units of the chain's scale (a few thousandths of a
    // point); each is counted from the chain's start, so the rounding never adds up.
    const qint64 x = std::llround((origin.x() - m_chain->origin.x()) / m_chain->scale);
    const qint64 y = std::llround((m_chain->origin.y() - origin.y()) / m_chain->scale);
    syncFill(out);
    if (x != m_chain->x || y != m_chain->y) {
        out += "1 0 0 1 ";
        out += QByteArray::number(x - m_chain->x);
        out += ' ';
        out += QByteArray::number(y - m_chain->y);
        out += " cm ";
    }
    m_chain->x = x;
    m_chain->y = y;
    m_formScale = scale;
    // A form at another size or narrowed across is scaled where it stands.
    const bool own = scale != m_chain->scale || widthScale != 1;
    const EmittedState before = m_emitted;
    if (own)
        out += "q " + scaleText(scale * widthScale / m_chain->scale) + " 0 0 "
               + scaleText(scale / m_chain->scale) + " 0 0 cm ";
    if (form.writesText) {
        // The run's text draws filled at its own width, whatever text came before it.
        if (m_emitted.renderMode != 0) {
            out += "0 Tr ";
            m_emitted.renderMode = 0;
        }
        if (m_emitted.horizontalScale != "100") {
            out += "100 Tz ";
            m_emitted.horizontalScale = "100";
        }
    }
    if (form.inlinable)
        m_pageUses.last().append({out.size(), form.resourceName.size() + 4, index});
    out += '/';
    out += form.resourceName;
    if (own) {
        out += " Do Q\n";
        m_emitted = before;
    } else {
        out += " Do\n";
    }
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
    QByteArray &out = page();
    m_repeatableStarts.append({out.size(), m_pieces, m_emitted, m_fill, m_formScale});
    // Nor the scale of the forms placed before it, which a chain opened by text would take.
    m_formScale = 0;
    // The block may be placed on any page: inside it nothing of what came before is known, and
    // its own q … Q keeps what it sets from what follows.
    out += "q\n";
    m_emitted = EmittedState();
    m_frameEntries.append(EmittedState());
}

void PdfDocumentWriter::endRepeatable()
{
    if (m_repeatableStarts.isEmpty())
        return;
    closeOpen();
    QByteArray &out = m_pages.last();
    out += "Q\n";
    const RepeatableStart begun = m_repeatableStarts.takeLast();
    m_formScale = begun.formScale;
    m_frameEntries.removeLast();
    m_emitted = begun.before;
    m_originX = 0;
    m_originY = 0;
    const qsizetype start = begun.at;
    QList<FormUse> &uses = m_pageUses.last();
    const QByteArray block = out.mid(start);
    if (block == "q\nQ\n") {
        out.truncate(start);
    } else if (keepsGraphicsState(block)) {
        const auto first = std::find_if(uses.begin(), uses.end(),
                                        [start](const FormUse &use) { return use.at >= start; });
        QList<FormUse> inside(first, uses.end());
        uses.erase(first, uses.end());
        // A block drawn only from its first move (a footer's label, which moves with the
        // width of the page number beside it) is the same block wherever that move takes it:
        // one drawn elsewhere before is placed again, moved by the difference.
        QByteArray relative;
        if (!begun.fixed && begun.firstMoveLength > 0)
            relative = "q\n" + block.mid(2 + begun.firstMoveLength);
        qint64 shiftX = 0;
        qint64 shiftY = 0;
        auto found = m_blockFormIndex.constFind(block);
        if (found == m_blockFormIndex.constEnd() && !relative.isEmpty()) {
            const auto moved = m_movableBlocks.constFind(relative);
            if (moved != m_movableBlocks.constEnd()) {
                found = m_blockFormIndex.constFind(moved->content);
                shiftX = begun.firstMoveX - moved->x;
                shiftY = begun.firstMoveY - moved->y;
            }
        }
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
            if (!relative.isEmpty())
                m_movableBlocks.insert(relative, {block, begun.firstMoveX, begun.firstMoveY});
        }
        const GlyphForm &form = m_glyphForms.at(*found);
        out.truncate(start);
        moveOrigin(shiftX, shiftY);
        uses.append({out.size(), form.resourceName.size() + 4, *found});
        out += '/';
        out += form.resourceName;
        out += " Do\n";
    }
    // A block that leaves another colour asked for than it found sets it where it stands.
    if (m_fill != begun.fill)
        syncFill(out);
}

QByteArray PdfDocumentWriter::expanded(const QByteArray &content, const QList<FormUse> &uses,
                                       const QList<int> &named,
                                       const QList<QByteArray> &names) const
{
    QByteArray out;
    out.reserve(content.size());
    qsizetype from = 0;
    for (const FormUse &use : uses) {
        out.append(content.constData() + from, use.at - from);
        if (named.at(use.form) > 1) {
            out += '/' + names.at(use.form) + " Do";
        } else {
            const GlyphForm &form = m_glyphForms.at(use.form);
            out += "q\n";
            out += expanded(form.content, form.uses, named, names);
            out += 'Q';
        }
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

PdfDocumentWriter::TextShow PdfDocumentWriter::textShow(const ShapedFont &font,
                                                        const QString &text,
                                                        const QPointF &baseline, double fontSize,
                                                        double fitWidth, bool rightToLeft)
{
    FontUse &use = fontUse(font);
    const int unitsPerEm = font.unitsPerEm();
    QList<quint16> glyphs; // as coded in strings
    QList<double> widths;  // thousandths of an em
    qint64 advance = 0;
    for (const char32_t codePoint : HarfBuzzUnicodeProperties::codePoints(text)) {
        const quint32 glyph = font.nominalGlyph(codePoint);
        const int glyphAdvance = font.glyphAdvance(glyph);
        advance += glyphAdvance;
        const char32_t single[1] = {codePoint};
        glyphs.append(use.code(glyph, glyph != 0 ? QString::fromUcs4(single, 1) : QString(),
                               int(std::lround(glyphAdvance * 1000.0 / unitsPerEm))));
        widths.append(glyphAdvance * 1000.0 / unitsPerEm);
    }
    TextShow result;
    const double naturalWidth = double(advance) * fontSize / unitsPerEm;
    if (fitWidth > 0 && naturalWidth > 0)
        result.horizontalScale = 100.0 * fitWidth / naturalWidth;
    QByteArray &out = result.show;
    for (const quint16 code : std::as_const(glyphs))
        result.advance += use.widths.value(code);
    if (!rightToLeft || glyphs.isEmpty()) {
        result.start = baseline;
        appendCodes(out, glyphs);
        out += " Tj";
        return result;
    }
    // Reading order from the right end: the first character stands at the right, and after
    // each one the pen goes back over it and over the next (a positive TJ number moves left).
    // A character without width (the non-joiner) steps a thousandth of an em into its left
    // neighbour, so a reader that sorts by place keeps it between its two letters.
    for (double &width : widths)
        width = std::max(std::round(width), 1.0);
    const double stretch = result.horizontalScale / 100.0;
    const double right = baseline.x() + naturalWidth * stretch;
    result.start = QPointF(right - widths.first() * fontSize / 1000.0 * stretch, baseline.y());
    out += '[';
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        if (i > 0) {
            out += ' ';
            appendNumber(out, widths.at(i - 1) + widths.at(i));
            out += ' ';
            result.advance -= widths.at(i - 1) + widths.at(i);
        }
        appendCodes(out, {glyphs.at(i)});
    }
    out += "] TJ";
    return result;
}

// One code of a shaped run's show: a glyph standing for its characters, where it stands in
// thousandths of an em from the run's left end and the width its character box takes.
struct PdfDocumentWriter::ShowPiece
{
    qsizetype glyph = -1; // -1: a blank that only carries a character
    QString text;
    double at = 0;
    int width = 0;
};

std::optional<PdfDocumentWriter::TextShow>
PdfDocumentWriter::shapedShow(const ShapedFont &font, const QList<ShapedGlyph> &glyphs,
                              const QString &text, bool rightToLeft, const QPointF &origin,
                              double fontSize, double widthScale, bool raised, bool leadingSpace)
{
    if (glyphs.isEmpty() || text.isEmpty())
        return std::nullopt;
    if (!raised && std::any_of(glyphs.cbegin(), glyphs.cend(),
                               [](const ShapedGlyph &glyph) { return glyph.yOffset != 0; }))
        return std::nullopt;
    std::optional<QList<ShowPiece>> pieces = readingPieces(font, glyphs, text, rightToLeft);
    if (!pieces)
        return std::nullopt;
    const quint32 blank = font.nominalGlyph(U' ');
    if (leadingSpace && blank != 0 && font.glyphOutline(blank).isEmpty()) {
        // Before the first glyph in reading order: at the run's right end when it reads from
        // the right. The pen then reaches the first glyph by whole thousandths of an em, and
        // the glyph stands where it stood without the space.
        const double unit = 1000.0 / font.unitsPerEm();
        qint64 advance = 0;
        for (const ShapedGlyph &glyph : glyphs)
            advance += glyph.xAdvance;
        const int width = int(std::lround(font.glyphAdvance(blank) * unit));
        const double firstAt = pieces->first().at;
        pieces->prepend({-1, QStringLiteral(" "),
                         rightToLeft
                             ? firstAt + std::round(double(std::llabs(advance)) * unit - firstAt)
                             : firstAt - width,
                         width});
    }
    return writtenShow(font, glyphs, *pieces, origin, fontSize, widthScale);
}

std::optional<QList<PdfDocumentWriter::ShowPiece>>
PdfDocumentWriter::readingPieces(const ShapedFont &font, const QList<ShapedGlyph> &glyphs,
                                 const QString &text, bool rightToLeft)
{
    const double unit = 1000.0 / font.unitsPerEm(); // thousandths of an em per font unit
    qint64 signedAdvance = 0;
    for (const ShapedGlyph &glyph : glyphs)
        signedAdvance += glyph.xAdvance;
    // Where each glyph stands, in thousandths of an em from the run's left end, as the run's
    // outlines would be placed.
    QList<double> at(glyphs.size());
    qint64 pen = signedAdvance < 0 ? -signedAdvance : 0;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        at[i] = double(pen + glyphs.at(i).xOffset) * unit;
        pen += glyphs.at(i).xAdvance;
    }

    // What the run writes, in reading order: its glyphs (HarfBuzz gives a right-to-left run's
    // from its left end), each standing for its characters.
    QList<ShowPiece> pieces;
    pieces.reserve(glyphs.size());
    const quint32 blank = font.nominalGlyph(U' ');
    const bool blankInvisible = blank != 0 && font.glyphOutline(blank).isEmpty();
    const qsizetype count = glyphs.size();
    const auto glyphAt = [&](qsizetype k) { return rightToLeft ? count - 1 - k : k; };
    for (qsizetype k = 0; k < count;) {
        const qint32 cluster = glyphs.at(glyphAt(k)).cluster;
        if (cluster < 0 || cluster >= text.size() || (k == 0 && cluster != 0))
            return std::nullopt;
        qsizetype end = k + 1;
        while (end < count && glyphs.at(glyphAt(end)).cluster == cluster)
            ++end;
        const qint32 next = end < count ? glyphs.at(glyphAt(end)).cluster : qint32(text.size());
        if (next <= cluster)
            return std::nullopt;
        const QList<char32_t> characters =
            HarfBuzzUnicodeProperties::codePoints(text.mid(cluster, next - cluster));
        if (characters.size() < end - k)
            return std::nullopt;
        // One character to each glyph (a letter and its marks); the characters a glyph stands
        // for beyond its first (the alef of a lam-alef) go on blanks of their own inside it:
        // a reader gives several characters of one glyph in the order the font's direction
        // reads them, which reverses a right-to-left ligature.
        for (qsizetype g = k; g < end; ++g) {
            const ShapedGlyph &glyph = glyphs.at(glyphAt(g));
            const bool last = g == end - 1;
            const qsizetype taken = g - k;
            const qsizetype extra = last ? characters.size() - (end - k) : 0;
            if (extra > 0 && !blankInvisible) {
                // No blank to carry them: the glyph stands for all of them.
                pieces.append({glyphAt(g), QString::fromUcs4(characters.constData() + taken, extra + 1),
                               at.at(glyphAt(g)), 0});
            } else {
                pieces.append({glyphAt(g), QString::fromUcs4(characters.constData() + taken, 1),
                               at.at(glyphAt(g)), 0});
                for (qsizetype e = 1; e <= extra; ++e) {
                    // Thousandths of an em past the glyph's far end, as a character without
                    // width stands, so readers keep them after the glyph's first.
                    const double advance = std::abs(glyph.xAdvance) * unit;
                    const double inside = rightToLeft ? at.at(glyphAt(g)) - double(e)
                                                      : at.at(glyphAt(g)) + advance - double(extra + 1 - e);
                    pieces.append({-1, QString::fromUcs4(characters.constData() + taken + e, 1),
                                   inside, 1});
                }
            }
        }
        k = end;
    }
    for (ShowPiece &piece : pieces) {
        if (piece.glyph < 0)
            continue;
        const ShapedGlyph &glyph = glyphs.at(piece.glyph);
        // A glyph without width (the non-joiner, a mark) stands a thousandth of an em into its
        // left neighbour, so a reader that sorts by place keeps it after its letter.
        if (glyph.xAdvance == 0) {
            if (rightToLeft)
                piece.at -= 1;
        } else {
            // Its width as shaped, not the font's: the boxes a reader makes of the characters
            // then tile the run in reading order (a lam-alef's two glyphs overlap otherwise).
            piece.width = int(std::lround(std::abs(glyph.xAdvance) * unit));
        }
    }
    return pieces;
}

PdfDocumentWriter::TextShow PdfDocumentWriter::writtenShow(const ShapedFont &font,
                                                           const QList<ShapedGlyph> &glyphs,
                                                           const QList<ShowPiece> &pieces,
                                                           const QPointF &origin, double fontSize,
                                                           double widthScale)
{
    const quint32 blank = font.nominalGlyph(U' ');
    FontUse &use = fontUse(font);
    TextShow result;
    result.horizontalScale = 100.0 * widthScale;
    const double toPoints = fontSize * widthScale / 1000.0;
    result.start = QPointF(origin.x() + pieces.first().at * toPoints, origin.y());
    QByteArray &out = result.show;
    QList<quint16> codes; // not yet written
    bool numbers = false; // the show is a TJ array
    QByteArray parts;
    const auto flush = [&] {
        if (!codes.isEmpty())
            appendCodes(parts, codes);
        codes.clear();
    };
    const auto finish = [&] {
        flush();
        if (parts.isEmpty())
            return;
        if (numbers)
            out += '[' + parts + "] TJ";
        else
            out += parts + " Tj";
        parts.clear();
        numbers = false;
    };
    qint32 rise = 0;
    double penAt = pieces.first().at; // where the next glyph would go, thousandths of an em
    for (const ShowPiece &piece : pieces) {
        const qint32 yOffset = piece.glyph < 0 ? rise : glyphs.at(piece.glyph).yOffset;
        if (yOffset != rise) {
            // A mark above or below its letter: raised by the text rise, back to 0 after it.
            finish();
            out += ' ';
            appendNumber(out, yOffset * fontSize / font.unitsPerEm());
            out += " Ts ";
            rise = yOffset;
        }
        // Only where the glyph would stand more than a thousandth of an em off its place (a
        // right-to-left run steps back over every glyph): smaller differences cannot be seen.
        const double off = penAt - piece.at;
        if (std::abs(off) >= 1) {
            const long long step = std::llround(off);
            flush();
            if (!parts.isEmpty())
                parts += ' ';
            parts += QByteArray::number(step);
            parts += ' ';
            numbers = true;
            penAt -= double(step);
        }
        codes.append(use.code(piece.glyph < 0 ? blank : glyphs.at(piece.glyph).glyphId, piece.text,
                              piece.width));
        penAt += piece.width;
    }
    finish();
    if (rise != 0)
        out += " 0 Ts";
    result.advance = penAt - pieces.first().at;
    return result;
}

void PdfDocumentWriter::appendTextObject(QByteArray &out, const ShapedFont &font,
                                         const QString &text, const QPointF &baseline,
                                         double fontSize, bool invisible, double fitWidth,
                                         bool rightToLeft, bool yDown)
{
    const TextShow shown = textShow(font, text, baseline, fontSize, fitWidth, rightToLeft);
    out += "BT /";
    out += fontUse(font).resourceName;
    out += ' ';
    appendNumber(out, fontSize);
    out += invisible ? " Tf 3 Tr " : " Tf 0 Tr ";
    appendNumber(out, shown.horizontalScale);
    out += yDown ? " Tz 1 0 0 -1 " : " Tz 1 0 0 1 ";
    appendNumbers(out, {shown.start.x(), shown.start.y()});
    out += "Tm ";
    out += shown.show;
    out += " ET\n";
}

void PdfDocumentWriter::appendPageText(const ShapedFont &font, const QString &text,
                                       const QPointF &baseline, double fontSize, bool invisible,
                                       double fitWidth, bool rightToLeft)
{
    // Spaces carry no ink: ones stretched by a few hundredths to fill a gap are written at
    // their own width, which keeps the text's width setting as it is.
    if (fitWidth > 0 && !invisible
        && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == u' '; })) {
        const double natural = double(font.glyphAdvance(font.nominalGlyph(U' '))) * text.size()
                               * fontSize / font.unitsPerEm();
        if (natural > 0 && std::abs(fitWidth / natural - 1) < 0.03)
            fitWidth = 0;
    }
    appendShow(font, textShow(font, text, baseline, fontSize, fitWidth, rightToLeft), fontSize,
               invisible);
}

void PdfDocumentWriter::appendShow(const ShapedFont &font, const TextShow &shown, double fontSize,
                                   bool invisible)
{
    // Text goes into the placement chain, in its units: the text and the forms of a table row
    // follow each other without leaving it, and every move is a whole number of units.
    // At the scale of the forms placed last: the runs around the text are then placed without
    // a scale of their own.
    if (!m_chain)
        openChain(shown.start, m_formScale > 0 ? m_formScale : fontSize / kTextFormUnits);
    QByteArray &out = m_pages.last();
    const double unit = m_chain->scale;
    const qint64 x = std::llround((shown.start.x() - m_chain->origin.x()) / unit);
    const qint64 y = std::llround((m_chain->origin.y() - shown.start.y()) / unit);
    double from = double(x); // where the show starts, in chain units
    if (m_open == Open::Text) {
        // Text that goes on where the last stopped (the pieces of a line drawn in two fonts)
        // needs no move; else the next line start, from the last one.
        if (y == m_penY && std::abs(double(x) - m_penX) <= 0.5) {
            from = m_penX;
        } else {
            out += QByteArray::number(x - m_textX) + ' ' + QByteArray::number(y - m_textY) + " Td ";
            m_textX = x;
            m_textY = y;
        }
    } else {
        // A text object starts at the chain's last placement.
        out += "BT ";
        if (x != m_chain->x || y != m_chain->y)
            out += QByteArray::number(x - m_chain->x) + ' ' + QByteArray::number(y - m_chain->y)
                   + " Td ";
        m_open = Open::Text;
        m_textX = x;
        m_textY = y;
    }
    m_penX = from + shown.advance / 1000.0 * (fontSize / unit) * (shown.horizontalScale / 100);
    m_penY = y;
    if (!invisible)
        syncFill(out);
    const QByteArray &name = fontUse(font).resourceName;
    const QByteArray size = numberText(fontSize / unit);
    if (m_emitted.font != name || m_emitted.fontSize != size) {
        out += '/' + name + ' ' + size + " Tf ";
        m_emitted.font = name;
        m_emitted.fontSize = size;
    }
    const int mode = invisible ? 3 : 0;
    if (m_emitted.renderMode != mode) {
        out += invisible ? "3 Tr " : "0 Tr ";
        m_emitted.renderMode = mode;
    }
    const QByteArray scale = numberText(shown.horizontalScale);
    if (m_emitted.horizontalScale != scale) {
        out += scale + " Tz ";
        m_emitted.horizontalScale = scale;
    }
    out += shown.show;
    out += '\n';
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
    const quint32 space = font.nominalGlyph(U' ');
    if (std::exchange(m_leadingSpace, false) && space != 0 && !invisible) {
        // The space stands just before the first character, to its left or, read from the
        // right, to its right; the text keeps its place and its stretch.
        qint64 advance = 0;
        for (const char32_t codePoint : HarfBuzzUnicodeProperties::codePoints(text))
            advance += font.glyphAdvance(font.nominalGlyph(codePoint));
        const double stretch = fitWidth > 0 && advance > 0
                                   ? fitWidth / (double(advance) * fontSize / font.unitsPerEm())
                                   : 1;
        // The pen steps over the space by its width in whole thousandths of an em, as the
        // font's widths give it, where the text's width counts its own.
        const double perThousandth = fontSize / 1000.0 * stretch;
        const double exact = font.glyphAdvance(space) * 1000.0 / font.unitsPerEm();
        const double written = std::round(exact);
        const QPointF start(rightToLeft ? baseline.x() - (exact - written) * perThousandth
                                        : baseline.x() - written * perThousandth,
                            baseline.y());
        appendPageText(font, QLatin1Char(' ') + text, start, fontSize, invisible,
                       fitWidth > 0 ? fitWidth + exact * perThousandth : 0, rightToLeft);
        return;
    }
    appendPageText(font, text, baseline, fontSize, invisible, fitWidth, rightToLeft);
}

void PdfDocumentWriter::drawShapedRun(const ShapedFont &font, const QList<ShapedGlyph> &glyphs,
                                      const QString &text, bool rightToLeft,
                                      const QPointF &origin, double fontSize)
{
    drawCondensedRun(font, glyphs, text, rightToLeft, origin, fontSize, 1);
}

void PdfDocumentWriter::drawCondensedRun(const ShapedFont &font, const QList<ShapedGlyph> &glyphs,
                                         const QString &text, bool rightToLeft,
                                         const QPointF &origin, double fontSize, double widthScale)
{
    // A run is written as text with the font's own glyphs, each code standing for its
    // characters, so the run is its own text layer. A table repeats the same names, words and
    // currencies on every row: a run met again is one form made once and placed wherever it
    // stands (its first time stays text on its page). Inside the form, font units with y up.
    const quint64 fontId = canonicalFontId(*font.pdfFont());
    QByteArray key;
    key.reserve(qsizetype(sizeof(quint64) + 1 + glyphs.size() * 20 + text.size() * 2));
    key.append(reinterpret_cast<const char *>(&fontId), sizeof fontId);
    key.append(rightToLeft ? 'r' : 'l');
    for (const ShapedGlyph &glyph : glyphs) {
        const qint32 values[5] = {qint32(glyph.glyphId), glyph.xAdvance, glyph.xOffset,
                                  glyph.yOffset, glyph.cluster};
        key.append(reinterpret_cast<const char *>(values), sizeof values);
    }
    key.append(reinterpret_cast<const char *>(text.constData()), text.size() * qsizetype(sizeof(QChar)));
    qint64 signedAdvance = 0;
    for (const ShapedGlyph &glyph : glyphs)
        signedAdvance += glyph.xAdvance;
    const qint64 advance = std::llabs(signedAdvance);
    if (!text.isEmpty())
        separateFromPrevious(font, origin.x(),
                             origin.x() + double(advance) * fontSize * widthScale / font.unitsPerEm(),
                             origin.y(), fontSize);
    // A run that begins a table's cell after another is another form: it carries a space.
    const bool leadingSpace = std::exchange(m_leadingSpace, false) && !text.isEmpty();
    if (leadingSpace)
        key.append('s');
    auto found = m_runFormIndex.constFind(key);
    // Inside a repeatable block a run is always a form: the block stays the same on every page.
    if (found == m_runFormIndex.constEnd() && m_repeatableStarts.isEmpty()
        && !m_runsWritten.contains(key)) {
        if (const std::optional<TextShow> shown = shapedShow(
                font, glyphs, text, rightToLeft, origin, fontSize, widthScale, false, leadingSpace)) {
            m_runsWritten.insert(key);
            appendShow(font, *shown, fontSize, false);
            return;
        }
    }
    if (found == m_runFormIndex.constEnd()) {
        GlyphForm run;
        run.usesForms = true;
        run.inlinable = true;
        int placed = 0;
        const int unitsPerEm = font.unitsPerEm();
        if (const std::optional<TextShow> shown = shapedShow(font, glyphs, text, rightToLeft,
                                                             QPointF(0, 0), kTextFormUnits, 1,
                                                             true, leadingSpace)) {
            // In the same units whatever the font's: runs of two fonts at one size are placed
            // at one scale. The page sets the text state the run needs (see placeForm).
            run.content = "BT /" + fontUse(font).resourceName + ' '
                          + QByteArray::number(kTextFormUnits) + " Tf 1 0 0 1 ";
            appendNumbers(run.content, {shown->start.x(), 0});
            run.content += "Tm " + shown->show + " ET\n";
            run.writesText = true;
            run.unitsPerEm = kTextFormUnits;
            const double toUnits = double(kTextFormUnits) / unitsPerEm;
            const QRectF box = font.pdfFont()->boundingBox;
            run.box = QRectF(box.left() * toUnits, box.top() * toUnits,
                             (double(advance) + box.width()) * toUnits, box.height() * toUnits);
            // A leading space stands outside the run's ink, on either side of it.
            if (leadingSpace) {
                const double space = font.glyphAdvance(font.nominalGlyph(U' ')) * toUnits;
                run.box.adjust(-space, 0, space, 0);
            }
            ++placed;
        } else {
            run.unitsPerEm = unitsPerEm;
            if (!text.isEmpty()) {
                appendTextObject(run.content, font, text, QPointF(0, 0), unitsPerEm, true,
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
                    if (x != atX || y != atY)
                        run.content += "1 0 0 1 " + QByteArray::number(x - atX) + ' '
                                       + QByteArray::number(y - atY) + " cm ";
                    run.content += "/" + form.resourceName + " Do\n";
                    run.box |= form.box.translated(double(x), double(y));
                    atX = x;
                    atY = y;
                    ++placed;
                }
                pen += glyph.xAdvance;
            }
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
    placeForm(*found, origin, fontSize / m_glyphForms.at(*found).unitsPerEm, widthScale);
}

QByteArray PdfDocumentWriter::toPdf() const
{
    ObjectList objects;
    const int catalog = objects.reserve();
    const int pages = objects.reserve();
    const int resources = objects.reserve();

    const QByteArray fontEntries = writeFonts(objects);
    const FormNames forms = formNames();
    const QByteArray formEntries = writeForms(objects, forms, resources);

    QByteArray stateEntries;
    for (auto it = m_alphaStates.cbegin(); it != m_alphaStates.cend(); ++it) {
        QByteArray alpha;
        appendNumber(alpha, it.key() / 255.0);
        stateEntries += "/" + it.value() + " << /Type /ExtGState /ca " + alpha + " /CA " + alpha
                        + " >> ";
    }
    // The resources name every form and font once: a long list of references that compresses
    // well among the packed objects.
    objects.pack(resources);
    objects.set(resources, "<< /ProcSet [/PDF /Text] /Font << " + fontEntries
                               + ">> /XObject << " + formEntries + ">> /ExtGState << "
                               + stateEntries + ">> >>");

    QByteArray mediaBox = "0 0 ";
    appendNumbers(mediaBox, {m_pageSize.width(), m_pageSize.height()});
    const QByteArray kids = writePages(objects, forms, pages);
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

QByteArray PdfDocumentWriter::writeFonts(ObjectList &objects) const
{
    QByteArray fontEntries;
    int encoding = 0;
    for (const auto &[id, use] : m_fonts) {
        const PdfFontProgram &program = *use.program;
        const double unit = 1000.0 / program.metrics.unitsPerEm;
        // Cut once per face per document, to the glyphs its text used.
        const QSet<quint32> &used = use.glyphs;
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
        const int descriptor = objects.addPacked(
            "<< /Type /FontDescriptor /FontName /" + name + " /Flags 4 /FontBBox [" + box.trimmed()
            + "] /ItalicAngle 0 /Ascent "
            + QByteArray::number(qRound(program.metrics.ascender * unit)) + " /Descent "
            + QByteArray::number(qRound(program.metrics.descender * unit))
            + " /CapHeight " + QByteArray::number(qRound(program.metrics.ascender * unit))
            + " /StemV 80 /FontFile2 " + QByteArray::number(fontFile) + " 0 R >>");
        QByteArray widths;
        for (auto it = use.widths.cbegin(); it != use.widths.cend(); ++it)
            widths += QByteArray::number(it.key()) + " [" + QByteArray::number(it.value()) + "] ";
        const int glyphMap = objects.addStream(QByteArray(), cidToGlyphMap(use.glyphsByCode));
        const int cidFont = objects.addPacked(
            "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name
            + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
              " /FontDescriptor "
            + QByteArray::number(descriptor) + " 0 R /CIDToGIDMap " + QByteArray::number(glyphMap)
            + " 0 R /W [" + widths
            + "] >>");
        const int toUnicode =
            objects.addStream(QByteArray(), toUnicodeCMap(use.unicode));
        // One encoding serves every font: codes are CIDs in all of them.
        if (encoding == 0) {
            encoding = objects.addStream(
                "/Type /CMap /CMapName /VandriMel-Codes /CIDSystemInfo << /Registry (Adobe) "
                "/Ordering (Identity) /Supplement 0 >>",
                encodingCMap("VandriMel-Codes"));
        }
        const int type0 = objects.addPacked("<< /Type /Font /Subtype /Type0 /BaseFont /" + name
                                      + " /Encoding " + QByteArray::number(encoding)
                                      + " 0 R /DescendantFonts ["
                                      + QByteArray::number(cidFont) + " 0 R] /ToUnicode "
                                      + QByteArray::number(toUnicode) + " 0 R >>");
        fontEntries += "/" + use.resourceName + " " + QByteArray::number(type0) + " 0 R ";
    }
    return fontEntries;
}

PdfDocumentWriter::FormNames PdfDocumentWriter::formNames() const
{
    // How often each run and block is named; one named once is written where it is named.
    FormNames forms;
    QList<int> &named = forms.named;
    named = QList<int>(m_glyphForms.size(), 0);
    for (const QList<FormUse> &uses : m_pageUses) {
        for (const FormUse &use : uses)
            ++named[use.form];
    }
    for (const GlyphForm &form : m_glyphForms) {
        for (const FormUse &use : form.uses)
            ++named[use.form];
    }

    // The forms kept are named again by how often they are placed, the most placed with the
    // shortest names: a long report names its forms tens of thousands of times.
    QList<QByteArray> &names = forms.names;
    names = QList<QByteArray>(m_glyphForms.size());
    QList<qsizetype> kept;
    for (qsizetype i = 0; i < m_glyphForms.size(); ++i) {
        names[i] = m_glyphForms.at(i).resourceName;
        if (m_glyphForms.at(i).inlinable && named.at(i) > 1)
            kept.append(i);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [&named](qsizetype a, qsizetype b) { return named.at(a) > named.at(b); });
    QHash<char, int> counts;
    for (const qsizetype i : std::as_const(kept)) {
        const char prefix = m_glyphForms.at(i).resourceName.at(0);
        names[i] = prefix + QByteArray::number(++counts[prefix]);
    }
    return forms;
}

QByteArray PdfDocumentWriter::writeForms(ObjectList &objects, const FormNames &forms,
                                         int resources) const
{
    QByteArray formEntries;
    for (qsizetype i = 0; i < m_glyphForms.size(); ++i) {
        const GlyphForm &form = m_glyphForms.at(i);
        if (form.inlinable && forms.named.at(i) <= 1)
            continue;
        QByteArray box;
        const QRectF bounds = form.box.isNull() ? QRectF(0, 0, 1, 1) : form.box;
        // Whole font units outward: a glyph form is one small object among hundreds, and every
        // byte of its dictionary counts.
        appendNumbers(box, {std::floor(bounds.left()), std::floor(bounds.top()),
                            std::ceil(bounds.right()), std::ceil(bounds.bottom())});
        QByteArray entries = "/Subtype/Form/BBox[" + box.trimmed() + "]";
        if (form.usesForms)
            entries += "/Resources " + QByteArray::number(resources) + " 0 R";
        // Forms are small and written once per document: the best compression costs little,
        // and one that saves less than its filter's name is written as it is.
        const QByteArray content = expanded(form.content, form.uses, forms.named, forms.names);
        const QByteArray deflated = deflate(content, 9);
        const int object =
            content.size() <= deflated.size() + kFilterEntry.size() && !content.contains("endstream")
                ? objects.addStream(entries, content, false)
                : objects.addDeflatedStream(entries, deflated);
        formEntries += "/" + forms.names.at(i) + " " + QByteArray::number(object) + " 0 R ";
    }
    return formEntries;
}

QByteArray PdfDocumentWriter::writePages(ObjectList &objects, const FormNames &forms,
                                         int pages) const
{
    QByteArray kids;
    for (qsizetype i = 0; i < m_pages.size(); ++i) {
        QByteArray content = expanded(m_pages.at(i), m_pageUses.at(i), forms.named, forms.names);
        if (i == m_pages.size() - 1) {
            // The page still being drawn: what is open closes here, the writer goes on as it was.
            if (m_open == Open::Text)
                content += "ET\nQ\n";
            else if (m_open == Open::Chain)
                content += "Q\n";
            for (qsizetype frame = 0; frame < m_frameEntries.size(); ++frame)
                content += "Q\n";
        }
        // The best compression: a long report is mostly page content.
        const int stream = objects.addDeflatedStream(QByteArray(), deflate(content, 9));
        const int pageObject = objects.addPacked("<< /Type /Page /Parent " + QByteArray::number(pages)
                                           + " 0 R /Contents " + QByteArray::number(stream) + " 0 R >>");
        kids += QByteArray::number(pageObject) + " 0 R ";
    }
    return kids;
}

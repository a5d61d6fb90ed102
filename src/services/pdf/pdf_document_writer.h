#pragma once

#include "services/pdf/page_canvas.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>

#include <map>
#include <memory>

struct PdfFontProgram;

// A small PDF writer of our own. Qt's PDF engine writes Arabic-script text as presentation forms
// and drops the letters whose shaped forms have no code point, so the invisible text layer could
// not be searched or copied; here every text is written with the font's own glyph for each
// character and a ToUnicode map, so extraction gives back the characters as written.
// Glyph outlines are written once per document as form objects and placed per use: each glyph
// stays one filled path on the page, and a long table costs little more than its text.
class PdfDocumentWriter : public PageCanvas
{
public:
    explicit PdfDocumentWriter(const QSizeF &pageSizePoints);
    ~PdfDocumentWriter() override;

    void setTitle(const QString &title) { m_title = title; }
    int pageCount() const { return int(m_pages.size()); }
    // The finished document; the writer can go on adding pages afterwards.
    QByteArray toPdf() const;

    QSizeF pageSize() const override { return m_pageSize; }
    void newPage() override;
    void save() override;
    void restore() override;
    void setFillColor(const QColor &color) override;
    void moveTo(double x, double y) override;
    void lineTo(double x, double y) override;
    void cubicTo(double x1, double y1, double x2, double y2, double x, double y) override;
    void closePath() override;
    void fillPath() override;
    void fillRect(const QRectF &rect, const QColor &color) override;
    void strokeLine(const QPointF &from, const QPointF &to, const QColor &color,
                    double width) override;
    void fillGlyph(const ShapedFont &font, quint32 glyphId, const GlyphOutline &outline,
                   const QPointF &origin, double scale) override;
    void drawText(const ShapedFont &font, const QString &text, const QPointF &baseline,
                  double fontSize, bool invisible, double fitWidth = 0) override;

private:
    struct FontUse
    {
        std::shared_ptr<const PdfFontProgram> program;
        QByteArray resourceName;
        QMap<quint32, int> widths;      // glyph → advance in thousandths of an em
        QMap<quint32, QString> unicode; // glyph → the characters it stands for
    };
    struct GlyphForm
    {
        QByteArray resourceName;
        QByteArray content;
        QRectF box;
    };

    QByteArray &page() { return m_pages.last(); }
    void colorOperands(QByteArray &out, const QColor &color) const;
    QByteArray alphaState(int alpha);
    FontUse &fontUse(const ShapedFont &font);

    QSizeF m_pageSize;
    QString m_title;
    QList<QByteArray> m_pages;
    std::map<quint64, FontUse> m_fonts;
    QHash<QPair<quint64, quint32>, int> m_glyphFormIndex;
    QList<GlyphForm> m_glyphForms;
    QMap<int, QByteArray> m_alphaStates;
};

namespace PdfSyntax {
// Appends a number in the short form PDF content uses (at most three decimals).
void appendNumber(QByteArray &out, double value);
}

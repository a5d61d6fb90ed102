/*
 * Keeps glyphs, texts and fill colours in the order of the calls and stamps each glyph and text
 * with the page current at that moment. Path, rectangle and line calls leave no trace. Shaped runs
 * go back to the font with this canvas as the target, so what is recorded for them depends on the
 * calls the font makes in return.
 */
#pragma once

#include "documents/canvas/page_canvas.h"
#include "documents/shaping/shaped_font.h"

#include <QList>
#include <QString>

// Typical use: paint an element on a RecordingPageCanvas and read what reached the page: glyphs
// with their origins, texts (visible or not) and the page breaks.
class RecordingPageCanvas : public PageCanvas
{
public:
    struct Glyph
    {
        quint32 glyphId;
        QPointF origin;
        double scale;
        int page;
    };
    struct Text
    {
        QString text;
        QPointF baseline;
        double fontSize;
        bool invisible;
        double fitWidth;
        int page;
        bool rightToLeft;
    };

    explicit RecordingPageCanvas(QSizeF size = QSizeF(595, 842))
        : m_size(size)
    {
    }

    QList<Glyph> glyphs;
    QList<Text> texts;
    QList<QColor> fills;
    // Counts from 0: a glyph filled after two newPage calls carries page 2.
    int page = 0;
    // Saves minus restores: 0 after balanced painting, negative after a restore too many.
    int depth = 0;

    QSizeF pageSize() const override { return m_size; }
    void newPage() override { ++page; }
    void save() override { ++depth; }
    void restore() override { --depth; }
    // Only colours set here reach fills; a colour passed straight to fillRect or strokeLine does
    // not.
    void setFillColor(const QColor &color) override { fills.append(color); }
    void moveTo(double, double) override {}
    void lineTo(double, double) override {}
    void cubicTo(double, double, double, double, double, double) override {}
    void closePath() override {}
    void fillPath() override {}
    void fillRect(const QRectF &, const QColor &) override {}
    void strokeLine(const QPointF &, const QPointF &, const QColor &, double) override {}
    void fillGlyph(const ShapedFont &, quint32 glyphId, const GlyphOutline &, const QPointF &origin,
                   double scale) override
    {
        glyphs.append({glyphId, origin, scale, page});
    }
    void fillGlyphRun(const ShapedFont &font, const QList<ShapedGlyph> &runGlyphs,
                      const QPointF &origin, double scale) override
    {
        font.paintGlyphRun(*this, runGlyphs, origin, scale);
    }
    void drawShapedRun(const ShapedFont &font, const QList<ShapedGlyph> &runGlyphs,
                       const QString &text, bool rightToLeft, const QPointF &origin,
                       double fontSize) override
    {
        font.paintShapedRun(*this, runGlyphs, text, rightToLeft, origin, fontSize);
    }
    void drawText(const ShapedFont &, const QString &text, const QPointF &baseline,
                  double fontSize, bool invisible, double fitWidth, bool rightToLeft) override
    {
        // The values follow the member order of Text, with page before rightToLeft; reordering the
        // struct means reordering this list.
        texts.append({text, baseline, fontSize, invisible, fitWidth, page, rightToLeft});
    }

private:
    QSizeF m_size;
};

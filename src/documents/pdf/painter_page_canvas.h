#pragma once

#include "documents/canvas/page_canvas.h"

#include <QHash>
#include <QPainterPath>
#include <QSizeF>

class QPainter;
class QPagedPaintDevice;

// The page canvas over a QPainter on a paged device (the printer of the preview, or any
// QPagedPaintDevice): the same paint routine as the PDF file, drawn in points. Glyphs are
// filled outlines here too; the invisible text layer belongs to the file only.
class PainterPageCanvas : public PageCanvas
{
public:
    // The painter must be active on `device`; its transform is set so one unit is one point from
    // the page's top-left corner (the printable area when the device keeps margins).
    PainterPageCanvas(QPainter &painter, QPagedPaintDevice &device);
    // A single page on any device (an image, for a look at a page): `pageSize` in points,
    // drawn at the device's resolution.
    PainterPageCanvas(QPainter &painter, const QSizeF &pageSize);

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
    void fillGlyphRun(const ShapedFont &font, const QList<ShapedGlyph> &glyphs,
                      const QPointF &origin, double scale) override;
    void drawShapedRun(const ShapedFont &font, const QList<ShapedGlyph> &glyphs,
                       const QString &text, bool rightToLeft, const QPointF &origin,
                       double fontSize) override;
    void drawCondensedRun(const ShapedFont &font, const QList<ShapedGlyph> &glyphs,
                          const QString &text, bool rightToLeft, const QPointF &origin,
                          double fontSize, double widthScale) override;
    void drawText(const ShapedFont &font, const QString &text, const QPointF &baseline,
                  double fontSize, bool invisible, double fitWidth = 0,
                  bool rightToLeft = false) override;

private:
    QPainter &m_painter;
    QPagedPaintDevice *m_device = nullptr;
    QSizeF m_pageSize;
    QColor m_fill = Qt::black;
    QList<QColor> m_savedFills;
    QPainterPath m_path;
    QHash<QPair<quint64, quint32>, QPainterPath> m_glyphPaths;
};

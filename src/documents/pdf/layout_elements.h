// The boxes the PDF documents are built from: rows and columns that mirror in right-to-left
// documents, padded boxes with borders and fills, gaps, divider lines, a text shrunk to fit its
// width, and a table whose header row repeats at the top of every page it reaches.
#pragma once

#include "documents/canvas/page_canvas.h"
#include "documents/canvas/page_element.h"

#include <QColor>
#include <QList>
#include <QMarginsF>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

enum class MainAxisAlign { Start, End, Center, SpaceBetween };
enum class CrossAxisAlign { Start, End, Center, Stretch };

using PageElementPtr = std::unique_ptr<PageElement>;

// Empty space of a fixed size (either side may be 0).
class GapElement : public PageElement
{
public:
    GapElement(double width, double height)
        : m_width(width), m_height(height)
    {
    }
    QSizeF layout(const BoxConstraints &constraints) override;
    void paint(PageCanvas &, const QPointF &) override {}

private:
    double m_width;
    double m_height;
};

// Its child's drawing, the same on every page it stands on (a footer's parts that do not carry
// the page number): a writer keeps one copy (PageCanvas::beginRepeatable).
class RepeatableElement : public PageElement
{
public:
    explicit RepeatableElement(PageElementPtr child)
        : m_child(std::move(child))
    {
    }
    QSizeF layout(const BoxConstraints &constraints) override { return m_child->layout(constraints); }
    void paint(PageCanvas &canvas, const QPointF &topLeft) override;

private:
    PageElementPtr m_child;
};

// A horizontal line across the width, centred in a band of its own height.
class DividerElement : public PageElement
{
public:
    DividerElement(double thickness, QColor color, double bandHeight)
        : m_thickness(thickness), m_color(color), m_band(bandHeight)
    {
    }
    QSizeF layout(const BoxConstraints &constraints) override;
    void paint(PageCanvas &canvas, const QPointF &topLeft) override;

private:
    double m_thickness;
    QColor m_color;
    double m_band;
    double m_width = 0;
};

// Children side by side. Children with a flex share the width left by the others in
// proportion; in a right-to-left row the first child stands at the right.
class RowElement : public PageElement
{
public:
    RowElement(bool rightToLeft, MainAxisAlign main = MainAxisAlign::Start,
               CrossAxisAlign cross = CrossAxisAlign::Center, double spacing = 0);
    RowElement &add(PageElementPtr child, double flex = 0);
    // A fixed height: children are centred in it (cross alignment applies).
    void setFixedHeight(double height) { m_fixedHeight = height; }
    // The children are words of one line (the default): the text layer has a space between
    // each two. Off for pieces that read as one (a table cell's currency and amount).
    void setSeparateWords(bool separate) { m_separateWords = separate; }

    QSizeF layout(const BoxConstraints &constraints) override;
    void paint(PageCanvas &canvas, const QPointF &topLeft) override;

private:
    struct Child
    {
        PageElementPtr element;
        double flex = 0;
        QSizeF size;
    };
    bool m_rightToLeft;
    MainAxisAlign m_main;
    CrossAxisAlign m_cross;
    double m_spacing;
    std::optional<double> m_fixedHeight;
    bool m_separateWords = true;
    std::vector<Child> m_children;
    QSizeF m_size;
};

// The three parts of a page header: the middle one centred on the width whatever its
// neighbours hold, the first at the start side and the last at the end side. Each part keeps a
// column of its own with a gap between neighbours (the two sides the same width, so the middle
// stays centred); a part wider than its column is laid out again in it, so its texts wrap there
// rather than run into the next part.
class HeaderRowElement : public PageElement
{
public:
    HeaderRowElement(bool rightToLeft, PageElementPtr start, PageElementPtr middle,
                     PageElementPtr end, CrossAxisAlign cross = CrossAxisAlign::Center,
                     double gap = 12);
    QSizeF layout(const BoxConstraints &constraints) override;
    void paint(PageCanvas &canvas, const QPointF &topLeft) override;

    // After layout: the width each part was given and the width it took.
    double sideWidth() const { return m_sideWidth; }
    double middleWidth() const { return m_middleWidth; }

private:
    bool m_rightToLeft;
    PageElementPtr m_start;
    PageElementPtr m_middle;
    PageElementPtr m_end;
    CrossAxisAlign m_cross;
    double m_gap;
    double m_sideWidth = 0;
    double m_middleWidth = 0;
    QSizeF m_startSize, m_middleSize, m_endSize, m_size;
};

// Children stacked down. Start and End of the cross axis follow the direction.
class ColumnElement : public PageElement
{
public:
    explicit ColumnElement(bool rightToLeft, CrossAxisAlign cross = CrossAxisAlign::Start,
                           double spacing = 0);
    ColumnElement &add(PageElementPtr child);
    ColumnElement &addGap(double height);

    QSizeF layout(const BoxConstraints &constraints) override;
    void paint(PageCanvas &canvas, const QPointF &topLeft) override;

private:
    struct Child
    {
        PageElementPtr element;
        QSizeF size;
    };
    bool m_rightToLeft;
    CrossAxisAlign m_cross;
    double m_spacing;
    std::vector<Child> m_children;
    QSizeF m_size;
};

// A child inside padding, with an optional fill and border (rounded corners when a radius is
// given). An expanded box takes the whole width offered.
class BoxElement : public PageElement
{
public:
    struct Style
    {
        QMarginsF padding;
        std::optional<QColor> fill;
        std::optional<QColor> border;
        double borderWidth = 1;
        double radius = 0;
        bool expand = false;
    };
    BoxElement(PageElementPtr child, Style style);

    QSizeF layout(const BoxConstraints &constraints) override;
    void paint(PageCanvas &canvas, const QPointF &topLeft) override;

private:
    PageElementPtr m_child;
    Style m_style;
    QSizeF m_childSize;
    QSizeF m_size;
};

// Places a child of its natural width at the start, the centre or the end of the width offered.
class AlignElement : public PageElement
{
public:
    AlignElement(PageElementPtr child, MainAxisAlign align, bool rightToLeft);
    QSizeF layout(const BoxConstraints &constraints) override;
    void paint(PageCanvas &canvas, const QPointF &topLeft) override;

private:
    PageElementPtr m_child;
    MainAxisAlign m_align;
    bool m_rightToLeft;
    QSizeF m_childSize;
    QSizeF m_size;
};

// A text that is built again at a smaller size when its natural width is more than offered.
class FitWidthElement : public PageElement
{
public:
    using Builder = std::function<PageElementPtr(double fontSize)>;
    FitWidthElement(Builder builder, double fontSize);
    // Never smaller than `minimumSize`: a text that would have to shrink below it is built by
    // `wrapping` at that size and laid out in the width, where it wraps.
    void setMinimum(double minimumSize, Builder wrapping)
    {
        m_minimumSize = minimumSize;
        m_wrapping = std::move(wrapping);
    }
    QSizeF layout(const BoxConstraints &constraints) override;
    void paint(PageCanvas &canvas, const QPointF &topLeft) override;
    double usedFontSize() const { return m_usedSize; }

private:
    Builder m_builder;
    double m_fontSize;
    double m_usedSize;
    double m_minimumSize = 0;
    Builder m_wrapping;
    PageElementPtr m_child;
};

// Rows of cells under one header row. The columns take the width in proportion to their
// weights (a negative weight is a fixed width in points); every cell is bordered and its content centred vertically. Spans pages: each page
// starts with the header row again, and a row never breaks across pages.
class TableElement : public PageElement
{
public:
    struct Row
    {
        std::vector<PageElementPtr> cells;
        std::optional<QColor> fill;
        std::vector<QSizeF> sizes;
        double height = 0;
    };

    TableElement(QList<double> columnWeights, QColor borderColor, double borderWidth = 1);
    void setHeader(std::vector<PageElementPtr> cells, std::optional<QColor> fill);
    // The least width of each column (a heading's longest word): a narrower column takes it
    // from the columns that have more than their least, in proportion to what they have over.
    void setMinimumColumnWidths(QList<double> widths)
    {
        m_minimumWidths = std::move(widths);
        m_measuredWidth = -1;
    }
    void addRow(std::vector<PageElementPtr> cells, std::optional<QColor> fill);
    int rowCount() const { return int(m_rows.size()); }
    // The body rows placed on the page laid out last: [first, end).
    int firstRow() const { return m_first; }
    int endRow() const { return m_end; }

    QSizeF layout(const BoxConstraints &constraints) override;
    void paint(PageCanvas &canvas, const QPointF &topLeft) override;
    bool canSpan() const override { return true; }
    bool hasMore() const override { return m_end < int(m_rows.size()); }
    std::unique_ptr<SpanContext> saveContext() const override;
    void restoreContext(const SpanContext &context) override;

private:
    void widenToMinimums();
    void measure(Row &row);
    void paintRow(PageCanvas &canvas, Row &row, double x, double y);
    // One grid over the rows painted: a line under each row and one down each column edge.
    void paintGrid(PageCanvas &canvas, const QPointF &topLeft, const QList<double> &rowEdges);

    QList<double> m_weights;
    QList<double> m_columnWidths;
    QList<double> m_minimumWidths;
    QColor m_borderColor;
    double m_borderWidth;
    Row m_header;
    bool m_hasHeader = false;
    std::vector<Row> m_rows;
    double m_measuredWidth = -1;
    int m_first = 0;
    int m_end = 0;
    int m_refused = -1; // the row that did not fit the page laid out last
    QSizeF m_size;
};

// A page canvas that draws nothing and only counts pages: the first pass of a document whose
// footers must show the page total.
class CountingPageCanvas : public PageCanvas
{
public:
    explicit CountingPageCanvas(const QSizeF &pageSize)
        : m_pageSize(pageSize)
    {
    }
    int pageCount() const { return m_pages; }
    QSizeF pageSize() const override { return m_pageSize; }
    void newPage() override { ++m_pages; }
    void save() override {}
    void restore() override {}
    void setFillColor(const QColor &) override {}
    void moveTo(double, double) override {}
    void lineTo(double, double) override {}
    void cubicTo(double, double, double, double, double, double) override {}
    void closePath() override {}
    void fillPath() override {}
    void fillRect(const QRectF &, const QColor &) override {}
    void strokeLine(const QPointF &, const QPointF &, const QColor &, double) override {}
    void fillGlyph(const ShapedFont &, quint32, const GlyphOutline &, const QPointF &,
                   double) override
    {
    }
    void fillGlyphRun(const ShapedFont &, const QList<ShapedGlyph> &, const QPointF &,
                      double) override
    {
    }
    void drawShapedRun(const ShapedFont &, const QList<ShapedGlyph> &, const QString &, bool,
                       const QPointF &, double) override
    {
    }
    void drawText(const ShapedFont &, const QString &, const QPointF &, double, bool,
                  double = 0, bool = false) override
    {
    }

private:
    QSizeF m_pageSize;
    int m_pages = 1;
};

// One section of pages: a body that flows over as many pages as it needs, with a header at the
// top and a footer at the bottom of each page, both made for that page's number.
class PagedSection
{
public:
    using PageBuilder = std::function<PageElementPtr(int pageNumber)>;
    PagedSection(QMarginsF margins, PageBuilder header, PageBuilder footer);

    // Paints from the canvas's current page; pages after the first are added. Returns the
    // number of pages used.
    int render(PageCanvas &canvas, PageElement &body, int firstPageNumber);
    // The pages render would use on pages of this size, found by laying out alone (nothing is
    // painted); the body is left at its start, ready to be rendered with what it measured.
    int countPages(const QSizeF &page, PageElement &body, int firstPageNumber);

private:
    QMarginsF m_margins;
    PageBuilder m_header;
    PageBuilder m_footer;
};

// Draws a rectangle with rounded corners as one filled path (a ring when `hole` is given).
void fillRoundedRect(PageCanvas &canvas, const QRectF &rect, double radius, const QColor &color,
                     const std::optional<QRectF> &hole = std::nullopt, double holeRadius = 0);

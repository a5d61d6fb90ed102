/*
 * Lays out and paints the building blocks of a PDF page on a PageCanvas. Work goes in two passes:
 * layout takes size constraints down the tree and brings sizes back, and paint draws at a given
 * top-left corner from the sizes the last layout stored, so layout has to come before paint. Rows,
 * columns, boxes and alignment measure their children and place them by reading direction.
 * TableElement also keeps a window of rows, the ones placed on the current page. PagedSection
 * drives that window: it lays out header, footer and body for a page, paints them, then moves the
 * body on through its saved context until nothing is left.
 */
#include "documents/pdf/layout_elements.h"

#include "documents/canvas/page_canvas.h"

#include <cmath>
#include <numeric>

namespace {

constexpr double kInf = BoxConstraints::infinity;

// The natural size of a child, wrapped to `maxWidth` only when it is wider than that.
QSizeF layoutNatural(PageElement &element, double maxWidth)
{
    // The first pass is unbounded, so a child that fits keeps its own width instead of growing to
    // the limit. The 0.01 slack keeps rounding in summed widths from forcing a needless wrap.
    QSizeF size = element.layout(BoxConstraints::loose(kInf, kInf));
    if (std::isfinite(maxWidth) && size.width() > maxWidth + 0.01)
        size = element.layout(BoxConstraints::loose(maxWidth, kInf));
    return size;
}

// Appends one closed outline to the current path without filling it. Forward runs clockwise on the
// page and reverse runs the other way, so that a reversed outline inside a forward one cancels its
// winding and leaves a hole. The radius is taken as given: it must be at most half the shorter
// side for the straight edges to run forwards.
void addRoundedPath(PageCanvas &canvas, const QRectF &r, double radius, bool reverse)
{
    // Distance of the control points that makes a cubic curve follow a quarter circle closely.
    // With radius 10, k is 5.523, so the top right curve has its first control point 4.477 short
    // of the right edge.
    const double k = 0.5523 * radius;
    const double l = r.left(), t = r.top(), ri = r.right(), b = r.bottom();
    if (radius <= 0) {
        canvas.moveTo(l, t);
        if (!reverse) {
            canvas.lineTo(ri, t);
            canvas.lineTo(ri, b);
            canvas.lineTo(l, b);
        } else {
            canvas.lineTo(l, b);
            canvas.lineTo(ri, b);
            canvas.lineTo(ri, t);
        }
        canvas.closePath();
        return;
    }
    if (!reverse) {
        canvas.moveTo(l + radius, t);
        canvas.lineTo(ri - radius, t);
        canvas.cubicTo(ri - radius + k, t, ri, t + radius - k, ri, t + radius);
        canvas.lineTo(ri, b - radius);
        canvas.cubicTo(ri, b - radius + k, ri - radius + k, b, ri - radius, b);
        canvas.lineTo(l + radius, b);
        canvas.cubicTo(l + radius - k, b, l, b - radius + k, l, b - radius);
        canvas.lineTo(l, t + radius);
        canvas.cubicTo(l, t + radius - k, l + radius - k, t, l + radius, t);
    } else {
        canvas.moveTo(l + radius, t);
        canvas.cubicTo(l + radius - k, t, l, t + radius - k, l, t + radius);
        canvas.lineTo(l, b - radius);
        canvas.cubicTo(l, b - radius + k, l + radius - k, b, l + radius, b);
        canvas.lineTo(ri - radius, b);
        canvas.cubicTo(ri - radius + k, b, ri, b - radius + k, ri, b - radius);
        canvas.lineTo(ri, t + radius);
        canvas.cubicTo(ri, t + radius - k, ri - radius + k, t, ri - radius, t);
    }
    canvas.closePath();
}

// The place where a table goes on: the index of the first row not yet placed. The cast in apply
// does not check the type, so it must be given another TableWindow.
class TableWindow : public SpanContext
{
public:
    explicit TableWindow(int next)
        : next(next)
    {
    }
    std::unique_ptr<SpanContext> clone() const override { return std::make_unique<TableWindow>(next); }
    void apply(const SpanContext &other) override { next = static_cast<const TableWindow &>(other).next; }
    int next;
};

} // namespace

// Outline and hole go into one path and are filled together, so what lies under the hole stays
// visible. A hole without width or height is left out, and the rectangle is then filled solid.
// Save and restore keep the fill colour from reaching later drawing.
void fillRoundedRect(PageCanvas &canvas, const QRectF &rect, double radius, const QColor &color,
                     const std::optional<QRectF> &hole, double holeRadius)
{
    canvas.save();
    canvas.setFillColor(color);
    addRoundedPath(canvas, rect, radius, false);
    if (hole && hole->width() > 0 && hole->height() > 0)
        addRoundedPath(canvas, *hole, holeRadius, true);
    canvas.fillPath();
    canvas.restore();
}

QSizeF GapElement::layout(const BoxConstraints &constraints)
{
    return QSizeF(constraints.constrainWidth(m_width), constraints.constrainHeight(m_height));
}

// Marks what the child draws as repeatable content for the canvas; the two calls must stay paired
// around the paint.
void RepeatableElement::paint(PageCanvas &canvas, const QPointF &topLeft)
{
    canvas.beginRepeatable();
    m_child->paint(canvas, topLeft);
    canvas.endRepeatable();
}

QSizeF DividerElement::layout(const BoxConstraints &constraints)
{
    // A divider has no natural width, so under an unbounded width, as in the first pass of
    // layoutNatural, it reports 0. The width is kept because paint draws the line from it.
    m_width = std::isfinite(constraints.maxWidth) ? constraints.maxWidth : 0;
    return QSizeF(m_width, constraints.constrainHeight(m_band));
}

void DividerElement::paint(PageCanvas &canvas, const QPointF &topLeft)
{
    // The line runs through the middle of its band: a band of 8 puts it 4 below the top, with the
    // rest as white space.
    const double y = topLeft.y() + m_band / 2;
    canvas.strokeLine(QPointF(topLeft.x(), y), QPointF(topLeft.x() + m_width, y), m_color,
                      m_thickness);
}

RowElement::RowElement(bool rightToLeft, MainAxisAlign main, CrossAxisAlign cross, double spacing)
    : m_rightToLeft(rightToLeft)
    , m_main(main)
    , m_cross(cross)
    , m_spacing(spacing)
{
}

// Takes ownership of the child. A flex above 0 makes it share the width left by the others;
// otherwise it gets its natural width.
RowElement &RowElement::add(PageElementPtr child, double flex)
{
    m_children.push_back({std::move(child), flex, {}});
    return *this;
}

// Children without flex are measured first, then the flexible ones divide the rest. With a width
// of 310, spacing 10, a fixed child of 50 and flexes 1 and 2, spacing and fixed child use 70, and
// the remaining 240 is split into 80 and 160.
QSizeF RowElement::layout(const BoxConstraints &constraints)
{
    const double maxWidth = constraints.maxWidth;
    const double spacing = m_children.empty() ? 0 : m_spacing * double(m_children.size() - 1);
    double used = spacing;
    double flexTotal = 0;
    for (Child &child : m_children) {
        if (child.flex > 0) {
            flexTotal += child.flex;
            continue;
        }
        // Each child may use only what the spacing and the earlier children left, so with a tight
        // width the order of adding decides who wraps first.
        const double left = std::isfinite(maxWidth) ? std::max(0.0, maxWidth - used) : kInf;
        child.size = layoutNatural(*child.element, left);
        used += child.size.width();
    }
    if (flexTotal > 0) {
        // An unbounded row has no rest to share, so its flexible children get width 0.
        const double rest = std::isfinite(maxWidth) ? std::max(0.0, maxWidth - used) : 0;
        for (Child &child : m_children) {
            if (child.flex <= 0)
                continue;
            const double width = rest * child.flex / flexTotal;
            child.size = child.element->layout(BoxConstraints{width, width, 0, kInf});
            // The share counts as the child's width even if the child reports another one;
            // otherwise paint would move the following children off their places.
            child.size.setWidth(width);
            used += width;
        }
    }
    double height = 0;
    for (const Child &child : m_children)
        height = std::max(height, child.size.height());
    // A fixed height replaces the tallest child's height, even when it is smaller; the children
    // are still painted at their own heights.
    if (m_fixedHeight)
        height = *m_fixedHeight;
    // A row takes the whole width only when it needs it, to share it out or to align within it. A
    // plain start-aligned row stays as wide as its content, so a parent can still place it.
    const bool fill = std::isfinite(maxWidth) && (flexTotal > 0 || m_main != MainAxisAlign::Start);
    m_size = QSizeF(fill ? maxWidth : constraints.constrainWidth(used),
                    constraints.constrainHeight(height));
    return m_size;
}

void RowElement::paint(PageCanvas &canvas, const QPointF &topLeft)
{
    double content = 0;
    for (const Child &child : m_children)
        content += child.size.width();
    const int count = int(m_children.size());
    // Free width is what remains after children and spacing; it is held at 0 so that content that
    // is too wide begins at the start side instead of before it.
    double free = std::max(0.0, m_size.width() - content - m_spacing * std::max(0, count - 1));
    double gap = m_spacing;
    double offset = 0; // from the start side
    switch (m_main) {
    case MainAxisAlign::Start:
        break;
    case MainAxisAlign::End:
        offset = free;
        break;
    case MainAxisAlign::Center:
        offset = free / 2;
        break;
    case MainAxisAlign::SpaceBetween:
        // The free width goes into the gaps. In a width of 300, three children of 60 with spacing
        // 10 leave 100 free, so each gap becomes 10 + 50 = 60 and the children start at 0, 120 and
        // 240. A single child has no gap and stays at the start, which also avoids dividing by
        // zero.
        if (count > 1)
            gap += free / (count - 1);
        else
            offset = 0;
        break;
    }
    double position = offset;
    bool first = true;
    for (Child &child : m_children) {
        // Tells the canvas of a break between neighbouring children, never before the first one.
        if (!first && m_separateWords)
            canvas.wordBreak();
        first = false;
        // The position counts from the start side, which is the right edge in a right-to-left row:
        // in a width of 300, the first child of 60 lands at x 240. The children are still painted
        // in the order they were added.
        const double x = m_rightToLeft ? topLeft.x() + m_size.width() - position - child.size.width()
                                       : topLeft.x() + position;
        double y = topLeft.y();
        switch (m_cross) {
        case CrossAxisAlign::Center:
            y += (m_size.height() - child.size.height()) / 2;
            break;
        case CrossAxisAlign::End:
            y += m_size.height() - child.size.height();
            break;
        default:
            break;
        }
        child.element->paint(canvas, QPointF(x, y));
        position += child.size.width() + gap;
    }
}

HeaderRowElement::HeaderRowElement(bool rightToLeft, PageElementPtr start, PageElementPtr middle,
                                   PageElementPtr end, CrossAxisAlign cross, double gap)
    : m_rightToLeft(rightToLeft)
    , m_start(std::move(start))
    , m_middle(std::move(middle))
    , m_end(std::move(end))
    , m_cross(cross)
    , m_gap(gap)
{
}

// Keeps the middle centred on the page whatever the sides hold, by giving both sides the same
// width. All three are measured unbounded first, and only those too wide for their share are laid
// out again.
QSizeF HeaderRowElement::layout(const BoxConstraints &constraints)
{
    const BoxConstraints natural = BoxConstraints::loose(kInf, kInf);
    m_startSize = m_start->layout(natural);
    m_middleSize = m_middle->layout(natural);
    m_endSize = m_end->layout(natural);
    const double width = constraints.maxWidth;
    if (!std::isfinite(width)) {
        // With no width to divide, both sides take the wider one's width, so the middle still ends
        // up in the centre.
        m_sideWidth = std::max(m_startSize.width(), m_endSize.width());
        m_middleWidth = m_middleSize.width();
        const double total = 2 * (m_sideWidth + m_gap) + m_middleWidth;
        m_size = QSizeF(total, constraints.constrainHeight(std::max(
                                   {m_startSize.height(), m_middleSize.height(), m_endSize.height()})));
        return m_size;
    }
    // The sides claim what they need, up to three tenths of the width each; the middle takes the
    // rest it needs, and the sides share what it leaves.
    const double sideNeed = std::min(std::max(m_startSize.width(), m_endSize.width()), width * 0.3);
    // With width 500, gap 10 and sides of 200 and 80, a side claims min(200, 150) = 150, and the
    // middle may use up to 500 - 2 * 160 = 180. A middle of 100 keeps its 100 and leaves each side
    // (500 - 100) / 2 - 10 = 190, so the side of 200 wraps to 190.
    m_middleWidth = std::clamp(m_middleSize.width(), 0.0, std::max(0.0, width - 2 * (sideNeed + m_gap)));
    m_sideWidth = std::max(0.0, (width - m_middleWidth) / 2 - m_gap);
    if (m_middleSize.width() > m_middleWidth + 0.01)
        m_middleSize = m_middle->layout(BoxConstraints::loose(m_middleWidth, kInf));
    if (m_startSize.width() > m_sideWidth + 0.01)
        m_startSize = m_start->layout(BoxConstraints::loose(m_sideWidth, kInf));
    if (m_endSize.width() > m_sideWidth + 0.01)
        m_endSize = m_end->layout(BoxConstraints::loose(m_sideWidth, kInf));
    const double height = std::max({m_startSize.height(), m_middleSize.height(), m_endSize.height()});
    m_size = QSizeF(width, constraints.constrainHeight(height));
    return m_size;
}

void HeaderRowElement::paint(PageCanvas &canvas, const QPointF &topLeft)
{
    const auto top = [&](const QSizeF &size) {
        switch (m_cross) {
        case CrossAxisAlign::Center:
            return topLeft.y() + (m_size.height() - size.height()) / 2;
        case CrossAxisAlign::End:
            return topLeft.y() + m_size.height() - size.height();
        default:
            return topLeft.y();
        }
    };
    const double left = topLeft.x();
    const double right = topLeft.x() + m_size.width();
    // Start is the right side in a right-to-left row. Only the places swap; the paint order below
    // stays start, then end.
    const QSizeF &leftSize = m_rightToLeft ? m_endSize : m_startSize;
    const QSizeF &rightSize = m_rightToLeft ? m_startSize : m_endSize;
    // The title first, then the sides in reading order: readers that join what is drawn one
    // after another on a near baseline would otherwise run a side's last line (a tall title's
    // baseline lies within its height) into the title.
    m_middle->paint(canvas, QPointF(left + (m_size.width() - m_middleSize.width()) / 2,
                                    top(m_middleSize)));
    const QPointF leftAt(left, top(leftSize));
    const QPointF rightAt(right - rightSize.width(), top(rightSize));
    m_start->paint(canvas, m_rightToLeft ? rightAt : leftAt);
    m_end->paint(canvas, m_rightToLeft ? leftAt : rightAt);
}

ColumnElement::ColumnElement(bool rightToLeft, CrossAxisAlign cross, double spacing)
    : m_rightToLeft(rightToLeft)
    , m_cross(cross)
    , m_spacing(spacing)
{
}

ColumnElement &ColumnElement::add(PageElementPtr child)
{
    m_children.push_back({std::move(child), {}});
    return *this;
}

// The gap is a child like the others, so the column's spacing applies on both sides of it: with
// spacing 5, a gap of 10 puts 5 + 10 + 5 = 20 between its neighbours.
ColumnElement &ColumnElement::addGap(double height)
{
    return add(std::make_unique<GapElement>(0, height));
}

// Children get no height limit, since a column does not split over pages here; only the column's
// reported size is held to the constraints. Stretch gives each child exactly the full width when
// that is finite, and otherwise falls back to natural widths.
QSizeF ColumnElement::layout(const BoxConstraints &constraints)
{
    const double maxWidth = constraints.maxWidth;
    double width = 0;
    double height = 0;
    for (Child &child : m_children) {
        if (m_cross == CrossAxisAlign::Stretch && std::isfinite(maxWidth))
            child.size = child.element->layout(BoxConstraints{maxWidth, maxWidth, 0, kInf});
        else
            child.size = layoutNatural(*child.element, maxWidth);
        width = std::max(width, child.size.width());
        height += child.size.height();
    }
    if (!m_children.empty())
        height += m_spacing * double(m_children.size() - 1);
    // A stretched column is as wide as it was allowed to be, even when it has no children.
    if (m_cross == CrossAxisAlign::Stretch && std::isfinite(maxWidth))
        width = maxWidth;
    m_size = QSizeF(constraints.constrainWidth(width), constraints.constrainHeight(height));
    return m_size;
}

void ColumnElement::paint(PageCanvas &canvas, const QPointF &topLeft)
{
    double y = topLeft.y();
    for (Child &child : m_children) {
        const double free = m_size.width() - child.size.width();
        double x = topLeft.x();
        switch (m_cross) {
        case CrossAxisAlign::Center:
            x += free / 2;
            break;
        case CrossAxisAlign::Start:
            // Start and End swap sides with the reading direction. A stretched child stays at the
            // left edge, as it was already laid out across the width.
            x += m_rightToLeft ? free : 0;
            break;
        case CrossAxisAlign::End:
            x += m_rightToLeft ? 0 : free;
            break;
        case CrossAxisAlign::Stretch:
            break;
        }
        child.element->paint(canvas, QPointF(x, y));
        y += child.size.height() + m_spacing;
    }
}

BoxElement::BoxElement(PageElementPtr child, Style style)
    : m_child(std::move(child))
    , m_style(std::move(style))
{
}

// Only the padding is added around the child. The border takes no room of its own: paint draws it
// inside the outer edge, over the padding, so the padding should be at least as wide as the
// border.
QSizeF BoxElement::layout(const BoxConstraints &constraints)
{
    const QMarginsF &p = m_style.padding;
    const double horizontal = p.left() + p.right();
    const double vertical = p.top() + p.bottom();
    const bool finite = std::isfinite(constraints.maxWidth);
    const double inner = finite ? std::max(0.0, constraints.maxWidth - horizontal) : kInf;
    // An expanded box gives its child exactly the inner width: 200 with a padding of 10 on both
    // sides makes 180. When the width is unbounded there is nothing to expand to, and the box
    // wraps its child like a plain one.
    if (m_style.expand && finite)
        m_childSize = m_child->layout(BoxConstraints{inner, inner, 0, kInf});
    else
        m_childSize = layoutNatural(*m_child, inner);
    double width = m_childSize.width() + horizontal;
    if (m_style.expand && finite)
        width = constraints.maxWidth;
    m_size = QSizeF(constraints.constrainWidth(width),
                    constraints.constrainHeight(m_childSize.height() + vertical));
    return m_size;
}

void BoxElement::paint(PageCanvas &canvas, const QPointF &topLeft)
{
    const QRectF outer(topLeft, m_size);
    const double bw = m_style.border ? m_style.borderWidth : 0;
    const QRectF inner = outer.adjusted(bw, bw, -bw, -bw);
    // The inner corner is tighter by the border's width, 8 and 1 giving 7, which keeps the border
    // equally thick round the bend.
    const double innerRadius = std::max(0.0, m_style.radius - bw);
    // With a fill, the border is a full shape and the fill is painted over it, so the order
    // matters. Without one, the border is a ring with a hole, and the background shows through the
    // box.
    if (m_style.border && m_style.fill) {
        fillRoundedRect(canvas, outer, m_style.radius, *m_style.border);
        fillRoundedRect(canvas, inner, innerRadius, *m_style.fill);
    } else if (m_style.border) {
        fillRoundedRect(canvas, outer, m_style.radius, *m_style.border, inner, innerRadius);
    } else if (m_style.fill) {
        fillRoundedRect(canvas, outer, m_style.radius, *m_style.fill);
    }
    const QMarginsF &p = m_style.padding;
    const double innerWidth = m_size.width() - p.left() - p.right();
    // A child narrower than an expanded box stands in the middle of it.
    const double x = topLeft.x() + p.left() + std::max(0.0, (innerWidth - m_childSize.width()) / 2);
    m_child->paint(canvas, QPointF(x, topLeft.y() + p.top()));
}

AlignElement::AlignElement(PageElementPtr child, MainAxisAlign align, bool rightToLeft)
    : m_child(std::move(child))
    , m_align(align)
    , m_rightToLeft(rightToLeft)
{
}

QSizeF AlignElement::layout(const BoxConstraints &constraints)
{
    m_childSize = layoutNatural(*m_child, constraints.maxWidth);
    // Takes the whole finite width, because alignment needs free room around the child; unbounded,
    // it is as wide as the child and the alignment has no effect.
    const double width = std::isfinite(constraints.maxWidth) ? constraints.maxWidth
                                                             : m_childSize.width();
    m_size = QSizeF(width, constraints.constrainHeight(m_childSize.height()));
    return m_size;
}

void AlignElement::paint(PageCanvas &canvas, const QPointF &topLeft)
{
    const double free = std::max(0.0, m_size.width() - m_childSize.width());
    double offset = 0;
    switch (m_align) {
    case MainAxisAlign::Center:
    // There is only one child, so nothing can be spread apart and SpaceBetween centres it.
    case MainAxisAlign::SpaceBetween:
        offset = free / 2;
        break;
    case MainAxisAlign::Start:
        offset = m_rightToLeft ? free : 0;
        break;
    case MainAxisAlign::End:
        offset = m_rightToLeft ? 0 : free;
        break;
    }
    m_child->paint(canvas, QPointF(topLeft.x() + offset, topLeft.y()));
}

FitWidthElement::FitWidthElement(Builder builder, double fontSize)
    : m_builder(std::move(builder))
    , m_fontSize(fontSize)
    , m_usedSize(fontSize)
{
}

// Builds the child anew for each font size until it fits the width. With a wrapping builder, a
// size below the minimum is raised to the minimum and the text may break into lines instead;
// without one, the size shrinks with no lower limit.
QSizeF FitWidthElement::layout(const BoxConstraints &constraints)
{
    // Starts again from the full size on each layout, so an earlier narrow layout does not leave
    // the text small.
    m_usedSize = m_fontSize;
    m_child = m_builder(m_usedSize);
    QSizeF size = m_child->layout(BoxConstraints::loose(kInf, kInf));
    const double maxWidth = constraints.maxWidth;
    // Two tries: the text's width is nearly proportional to its size.
    for (int attempt = 0; attempt < 2 && std::isfinite(maxWidth) && size.width() > maxWidth + 0.01
                          && size.width() > 0;
         ++attempt) {
        // Scales by the overflow and takes off one per cent more as a margin: size 12 with a text
        // 240 wide in 200 becomes 12 * 200 / 240 * 0.99 = 9.9, about 198 wide.
        m_usedSize = m_usedSize * maxWidth / size.width() * 0.99;
        if (m_wrapping && m_usedSize < m_minimumSize) {
            m_usedSize = m_minimumSize;
            m_child = m_wrapping(m_usedSize);
            size = m_child->layout(BoxConstraints::loose(maxWidth, kInf));
            break;
        }
        m_child = m_builder(m_usedSize);
        size = m_child->layout(BoxConstraints::loose(kInf, kInf));
    }
    return QSizeF(constraints.constrainWidth(size.width()), constraints.constrainHeight(size.height()));
}

void FitWidthElement::paint(PageCanvas &canvas, const QPointF &topLeft)
{
    // The child exists only once layout has built it.
    if (m_child)
        m_child->paint(canvas, topLeft);
}

TableElement::TableElement(QList<double> columnWeights, QColor borderColor, double borderWidth)
    : m_weights(std::move(columnWeights))
    , m_borderColor(borderColor)
    , m_borderWidth(borderWidth)
{
}

void TableElement::setHeader(std::vector<PageElementPtr> cells, std::optional<QColor> fill)
{
    m_header = Row{std::move(cells), fill, {}, 0};
    m_hasHeader = true;
    // No real width is negative, so -1 makes the next layout compute the columns and measure the
    // rows again.
    m_measuredWidth = -1;
}

void TableElement::addRow(std::vector<PageElementPtr> cells, std::optional<QColor> fill)
{
    m_rows.push_back(Row{std::move(cells), fill, {}, 0});
    m_measuredWidth = -1;
}

// Lays each cell out at exactly its column's width and makes the row as tall as its tallest cell.
// Cells beyond the last column are not measured, and paintRow skips them as well.
void TableElement::measure(Row &row)
{
    row.sizes.assign(row.cells.size(), QSizeF());
    row.height = 0;
    for (size_t i = 0; i < row.cells.size() && i < size_t(m_columnWidths.size()); ++i) {
        const double width = m_columnWidths.at(qsizetype(i));
        row.sizes[i] = row.cells[i]->layout(BoxConstraints{width, width, 0, kInf});
        row.height = std::max(row.height, row.sizes[i].height());
    }
}

// Raises columns below their minimum and takes the difference from the others in proportion to
// what each has to spare, so the total width stays the same. A column with no entry has a minimum
// of 0.
void TableElement::widenToMinimums()
{
    double missing = 0;
    double spare = 0;
    for (qsizetype i = 0; i < m_columnWidths.size(); ++i) {
        const double least = m_minimumWidths.value(i, 0);
        const double width = m_columnWidths.at(i);
        (width < least ? missing : spare) += std::abs(width - least);
    }
    if (missing <= 0 || spare <= missing)
        return; // nothing to do, or no room to do it in
    for (qsizetype i = 0; i < m_columnWidths.size(); ++i) {
        const double least = m_minimumWidths.value(i, 0);
        double &width = m_columnWidths[i];
        // Widths 40, 100 and 160 with minimums 60, 80 and 100 miss 20 and have 20 + 60 = 80 to
        // spare. Each wider column gives up a quarter of its spare, which makes 60, 95 and 145,
        // again 300 in all.
        width = width < least ? least : width - (width - least) * missing / spare;
    }
}

// Chooses the rows for one page, from m_first up to m_end, as many as the height allows. An
// unbounded width falls back to 500.
QSizeF TableElement::layout(const BoxConstraints &constraints)
{
    const double width = std::isfinite(constraints.maxWidth) ? constraints.maxWidth : 500;
    // Column widths and row heights depend only on the width here, so following pages of the same
    // width reuse them and just move the window.
    if (m_measuredWidth != width) {
        // A negative weight is a fixed width in points; the others share what is left.
        double fixed = 0;
        double total = 0;
        for (double weight : std::as_const(m_weights))
            (weight < 0 ? fixed : total) += std::abs(weight);
        // Weights -50, 1 and 3 in a width of 450 give a fixed column of 50 and split the other 400
        // into 100 and 300.
        const double rest = std::max(0.0, width - fixed);
        m_columnWidths.clear();
        for (double weight : std::as_const(m_weights))
            m_columnWidths.append(weight < 0 ? -weight : (total > 0 ? rest * weight / total : 0));
        widenToMinimums();
        if (m_hasHeader)
            measure(m_header);
        for (Row &row : m_rows)
            measure(row);
        m_measuredWidth = width;
    }
    const double header = m_hasHeader ? m_header.height : 0;
    const int count = int(m_rows.size());
    m_first = std::min(m_first, count);
    double height = header;
    int end = m_first;
    while (end < count && (!std::isfinite(constraints.maxHeight)
                           || height + m_rows[size_t(end)].height <= constraints.maxHeight + 0.01)) {
        height += m_rows[size_t(end)].height;
        ++end;
    }
    if (end == m_first && end < count && m_first == m_refused) {
        // This row was already refused on the page before: it is taller than a page, so it
        // goes on this one and runs over its bottom rather than never being placed.
        height += m_rows[size_t(end)].height;
        ++end;
    }
    // Remembers a row that found no room although it was first on its page. If row 7 is refused,
    // the window stays at row 7 and the next layout sees the match and places it. Once a row is
    // placed this goes back to -1. Without it, paging would never get past a row taller than the
    // page.
    m_refused = end == m_first && end < count ? m_first : -1;
    m_end = end;
    // Paint draws nothing at height 0, which holds the heading back as well. A table with no rows
    // at all still shows its heading.
    if (m_end == m_first && m_first < count)
        height = 0; // nothing of the body fits: no lone header at the foot of a page
    m_size = QSizeF(width, height);
    return m_size;
}

void TableElement::paintRow(PageCanvas &canvas, Row &row, double x, double y)
{
    const size_t cells = std::min(row.cells.size(), size_t(m_columnWidths.size()));
    // One rectangle under the whole row; white on the white page needs no paint.
    if (row.fill && *row.fill != QColor(Qt::white) && cells > 0) {
        double width = 0;
        for (size_t i = 0; i < cells; ++i)
            width += m_columnWidths.at(qsizetype(i));
        canvas.fillRect(QRectF(x, y, width, row.height), *row.fill);
    }
    for (size_t i = 0; i < cells; ++i) {
        const double width = m_columnWidths.at(qsizetype(i));
        // Marks the border between two cells for the canvas, so there is none before the first
        // cell.
        if (i > 0)
            canvas.cellBreak();
        // Each cell is centred vertically in the row's height.
        row.cells[i]->paint(canvas, QPointF(x, y + (row.height - row.sizes[i].height()) / 2));
        x += width;
    }
}

void TableElement::paintGrid(PageCanvas &canvas, const QPointF &topLeft, const QList<double> &rowEdges)
{
    // The same lines as a border round every cell, each shared edge drawn once.
    if (rowEdges.size() < 2)
        return;
    double right = topLeft.x();
    for (const double width : std::as_const(m_columnWidths))
        right += width;
    QList<QLineF> lines;
    // Three columns and four rows in the window have five row edges and four column edges, so nine
    // lines.
    lines.reserve(rowEdges.size() + m_columnWidths.size() + 1);
    for (const double y : rowEdges)
        lines.append(QLineF(topLeft.x(), y, right, y));
    double x = topLeft.x();
    lines.append(QLineF(x, rowEdges.first(), x, rowEdges.last()));
    for (const double width : std::as_const(m_columnWidths)) {
        x += width;
        lines.append(QLineF(x, rowEdges.first(), x, rowEdges.last()));
    }
    canvas.strokeLines(lines, m_borderColor, m_borderWidth);
}

void TableElement::paint(PageCanvas &canvas, const QPointF &topLeft)
{
    if (m_size.height() <= 0)
        return;
    double y = topLeft.y();
    QList<double> edges{y};
    if (m_hasHeader) {
        // The same heading on every page the table reaches: one copy placed again.
        canvas.beginRepeatable();
        paintRow(canvas, m_header, topLeft.x(), y);
        canvas.endRepeatable();
        y += m_header.height;
        edges.append(y);
    }
    for (int i = m_first; i < m_end; ++i) {
        paintRow(canvas, m_rows[size_t(i)], topLeft.x(), y);
        y += m_rows[size_t(i)].height;
        edges.append(y);
    }
    paintGrid(canvas, topLeft, edges);
}

std::unique_ptr<SpanContext> TableElement::saveContext() const
{
    // Hands over the end of the current window, so the context is the start of the next page only
    // after layout has run.
    return std::make_unique<TableWindow>(m_end);
}

void TableElement::restoreContext(const SpanContext &context)
{
    // Both ends go to the same row: the window is empty until the next layout extends it.
    m_first = m_end = static_cast<const TableWindow &>(context).next;
}

PagedSection::PagedSection(QMarginsF margins, PageBuilder header, PageBuilder footer)
    : m_margins(margins)
    , m_header(std::move(header))
    , m_footer(std::move(footer))
{
}

// Paints the body from page to page and returns the number of pages used. The canvas must already
// be on the first page, as a new one is begun only from the second page on.
int PagedSection::render(PageCanvas &canvas, PageElement &body, int firstPageNumber)
{
    const QSizeF page = canvas.pageSize();
    const double width = page.width() - m_margins.left() - m_margins.right();
    const double top = m_margins.top();
    const double bottom = page.height() - m_margins.bottom();
    int pages = 0;
    while (true) {
        if (pages > 0)
            canvas.newPage();
        const int number = firstPageNumber + pages;
        double bodyTop = top;
        if (m_header) {
            // Built anew for each page, since the content may depend on the page number; its
            // measured height then moves the body down.
            PageElementPtr header = m_header(number);
            const QSizeF size = header->layout(BoxConstraints::loose(width, kInf));
            canvas.beginRepeatable();
            header->paint(canvas, QPointF(m_margins.left(), top));
            canvas.endRepeatable();
            bodyTop += size.height();
        }
        double bodyBottom = bottom;
        if (m_footer) {
            PageElementPtr footer = m_footer(number);
            const QSizeF size = footer->layout(BoxConstraints::loose(width, kInf));
            // The footer has to be measured before it is painted, because it is placed upwards
            // from the bottom margin. The body gets the height left between header and footer.
            bodyBottom -= size.height();
            canvas.beginRepeatable();
            footer->paint(canvas, QPointF(m_margins.left(), bodyBottom));
            canvas.endRepeatable();
        }
        body.layout(BoxConstraints::loose(width, std::max(0.0, bodyBottom - bodyTop)));
        body.paint(canvas, QPointF(m_margins.left(), bodyTop));
        ++pages;
        // Stops when the body cannot split or has nothing left. The page limit ends the loop if a
        // body keeps reporting more without moving on.
        if (!body.canSpan() || !body.hasMore() || pages > 100000)
            break;
        const std::unique_ptr<SpanContext> saved = body.saveContext();
        // Saving and restoring on the same body is what moves it on: a table saves the end of its
        // window and takes it back as the new start.
        body.restoreContext(*saved);
    }
    return pages;
}

// Runs the same page loop as render without drawing, so the total is known before painting. The
// two must stay in step: a change to the margins, heights or stop condition in one belongs in the
// other too, or the count will differ from the pages painted.
int PagedSection::countPages(const QSizeF &page, PageElement &body, int firstPageNumber)
{
    const double width = page.width() - m_margins.left() - m_margins.right();
    const double top = m_margins.top();
    const double bottom = page.height() - m_margins.bottom();
    const std::unique_ptr<SpanContext> start = body.canSpan() ? body.saveContext() : nullptr;
    int pages = 0;
    while (true) {
        const int number = firstPageNumber + pages;
        double bodyTop = top;
        if (m_header)
            bodyTop += m_header(number)->layout(BoxConstraints::loose(width, kInf)).height();
        double bodyBottom = bottom;
        if (m_footer)
            bodyBottom -= m_footer(number)->layout(BoxConstraints::loose(width, kInf)).height();
        body.layout(BoxConstraints::loose(width, std::max(0.0, bodyBottom - bodyTop)));
        ++pages;
        if (!body.canSpan() || !body.hasMore() || pages > 100000)
            break;
        const std::unique_ptr<SpanContext> saved = body.saveContext();
        body.restoreContext(*saved);
    }
    // Puts the body back where it was, so that render can start from the first row again. A table
    // saves the end of its window, so it should come here with an empty window, as it is before
    // any layout or just after a restore.
    if (start)
        body.restoreContext(*start);
    return pages;
}

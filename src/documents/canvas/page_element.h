#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <algorithm>
#include <limits>
#include <memory>

class PageCanvas;

// The space a parent offers an element, in points; the maximums may be infinite.
struct BoxConstraints
{
    static constexpr double infinity = std::numeric_limits<double>::infinity();
    double minWidth = 0;
    double maxWidth = infinity;
    double minHeight = 0;
    double maxHeight = infinity;

    static BoxConstraints loose(double maxWidth, double maxHeight)
    {
        return {0, maxWidth, 0, maxHeight};
    }
    double constrainWidth(double width) const
    {
        return std::clamp(width, minWidth, std::max(minWidth, maxWidth));
    }
    double constrainHeight(double height) const
    {
        return std::clamp(height, minHeight, std::max(minHeight, maxHeight));
    }
};

// Where an element that spans pages stands: saved before a page break, restored on the next
// page.
class SpanContext
{
public:
    virtual ~SpanContext() = default;
    virtual std::unique_ptr<SpanContext> clone() const = 0;
    virtual void apply(const SpanContext &other) = 0;
};

// One element of the page layout kit: it measures itself in the space offered, then paints into
// the box it was given. An element that can span pages reports whether lines are left after the
// part placed on this page; the flow saves its context, starts a new page and restores it there.
class PageElement
{
public:
    virtual ~PageElement() = default;

    // Measures for this page; the size is the element's box.
    virtual QSizeF layout(const BoxConstraints &constraints) = 0;
    // Paints the part laid out last, its box's top-left corner at `topLeft`.
    virtual void paint(PageCanvas &canvas, const QPointF &topLeft) = 0;

    virtual bool canSpan() const { return false; }
    virtual bool hasMore() const { return false; }
    virtual std::unique_ptr<SpanContext> saveContext() const { return nullptr; }
    virtual void restoreContext(const SpanContext &) {}
};

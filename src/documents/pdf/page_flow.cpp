/*
 * Stacks elements down the page between the margins and turns the page when the next one does not
 * fit. A single cursor, y, runs through render: an element is laid out first, because its height
 * decides where it goes, then painted at y, which moves down by that height and the spacing.
 */
#include "documents/pdf/page_flow.h"

#include "documents/canvas/page_canvas.h"

PageFlow::PageFlow(const QMarginsF &margins, double spacing)
    : m_margins(margins)
    , m_spacing(spacing)
{
}

void PageFlow::add(std::unique_ptr<PageElement> element)
{
    m_elements.push_back(std::move(element));
}

int PageFlow::render(PageCanvas &canvas)
{
    const QSizeF page = canvas.pageSize();
    const double width = page.width() - m_margins.left() - m_margins.right();
    const double top = m_margins.top();
    const double bottom = page.height() - m_margins.bottom();
    int pages = 1;
    double y = top;
    const auto nextPage = [&] {
        canvas.newPage();
        ++pages;
        y = top;
    };
    for (const auto &element : m_elements) {
        if (element->canSpan()) {
            QSizeF size = element->layout(BoxConstraints::loose(width, bottom - y));
            element->paint(canvas, QPointF(m_margins.left(), y));
            y += size.height();
            while (element->hasMore()) {
                // Taken before the page turns and handed back after it, so the next layout carries
                // on where this page stopped.
                const std::unique_ptr<SpanContext> saved = element->saveContext();
                nextPage();
                element->restoreContext(*saved);
                size = element->layout(BoxConstraints::loose(width, bottom - y));
                if (size.height() <= 0 && element->hasMore())
                    break; // not even one line fits an empty page: stop rather than loop
                element->paint(canvas, QPointF(m_margins.left(), y));
                y += size.height();
            }
        } else {
            const QSizeF size = element->layout(BoxConstraints::loose(width, BoxConstraints::infinity));
            // With y at 700, a height of 150 and the bottom at 806, 850 is too far and the page
            // turns. At the top it stays, as a new page would have no more room.
            if (y + size.height() > bottom && y > top)
                nextPage();
            element->paint(canvas, QPointF(m_margins.left(), y));
            y += size.height();
        }
        y += m_spacing;
    }
    return pages;
}

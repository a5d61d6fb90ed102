#pragma once

#include "documents/canvas/page_element.h"

#include <QMarginsF>

#include <memory>
#include <vector>

class PageCanvas;

// Elements stacked down the page inside the margins, continued on as many pages as they need:
// an element that can span is cut where the page ends and carried on the next page; one that
// cannot moves whole to the next page when it does not fit.
class PageFlow
{
public:
    explicit PageFlow(const QMarginsF &margins = QMarginsF(36, 36, 36, 36), double spacing = 0);

    void add(std::unique_ptr<PageElement> element);
    // Paints from the top of the canvas's current page; returns the number of pages used.
    int render(PageCanvas &canvas);

private:
    QMarginsF m_margins;
    double m_spacing;
    std::vector<std::unique_ptr<PageElement>> m_elements;
};

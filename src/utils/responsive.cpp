/*
 * Sorts a window width into a size class and derives page padding and card gap from it.
 */
#include "utils/responsive.h"

#include <cmath>

Responsive Responsive::forWidth(qreal w)
{
    if (std::isnan(w))
        return {WindowManager::compact};
    // Bounds are tested from the widest down and are inclusive: 840 is expanded, 839.5 is medium.
    if (w >= 1200)
        return {WindowManager::large};
    if (w >= 840)
        return {WindowManager::expanded};
    if (w >= 600)
        return {WindowManager::medium};
    return {WindowManager::compact};
}

int Responsive::pagePadding() const
{
    switch (windowSize) {
    case WindowManager::compact:
        return 16;
    case WindowManager::medium:
        return 20;
    case WindowManager::expanded:
        return 24;
    case WindowManager::large:
        return 32;
    }
    // Reached only when windowSize holds none of the enumerators.
    return 16;
}

int Responsive::cardGap() const
{
    return windowSize == WindowManager::compact ? 12 : 16;
}

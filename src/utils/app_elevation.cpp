/*
 * Builds a raised card's shadows: a soft dark one falling below, and a thin white one up and left,
 * much fainter on dark.
 */
#include "utils/app_elevation.h"

namespace AppElevation {

QList<BoxShadow> card(Brightness brightness)
{
    const bool dark = brightness == Brightness::dark;
    const QColor main = dark ? withOpacity(Qt::black, 0.52) : withOpacity(QColor(0xFF0F172A), 0.16);
    const QColor highlight = withOpacity(Qt::white, dark ? 0.035 : 0.86);
    return {BoxShadow{main, QPointF(0, 7), 20}, BoxShadow{highlight, QPointF(-1, -1), 2}};
}

} // namespace AppElevation

// Shadows of raised surfaces, by brightness.
#pragma once

#include "utils/app_theme.h"

#include <QList>
#include <QPointF>

struct BoxShadow
{
    QColor colour;
    QPointF offset;
    qreal blurRadius = 0;
};

namespace AppElevation {

// The two shadows of a raised card: the main shadow first, then the highlight.
QList<BoxShadow> card(Brightness brightness);

} // namespace AppElevation

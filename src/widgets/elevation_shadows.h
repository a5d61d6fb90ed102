// The shadows under the raised frames every screen builds: cards (QFrame with the property
// card=true) cast the two-layer card shadow's main layer, app bars (appBar=true) the app-bar
// shadow. Screens only mark their frames; once installed, the shadow is attached when a marked
// frame is first polished or shown, and recoloured when the theme changes.
//
// The frame's parent paints the shadow, beneath its children, from a blurred image made once per
// look and stretched to the frame's size. A graphics effect on the frame would draw the frame and
// all it holds off screen and blur that again on every paint of anything inside it.
#pragma once

#include <QColor>
#include <QPointF>

#include <optional>

class QWidget;

namespace ElevationShadows {

// What a marked frame casts: the blurred shape of its box (its corners rounded by radius; an
// app bar's top corners square), moved by offset, in colour.
struct Cast
{
    QColor colour;
    QPointF offset;
    qreal blurRadius = 0;
    int radius = 0;
    bool squareTop = false;
    bool operator==(const Cast &) const = default;
};

// Watches the application for marked frames (idempotent).
void install();
// Recolours the shadows of every marked frame for the theme in effect.
void refresh();
// Attaches or recolours the shadow of one frame now; false when it is not a marked frame.
bool applyTo(QWidget *widget);
// The shadow a frame casts; none for a frame that is not marked or keeps an effect of its own.
std::optional<Cast> castOf(const QWidget *widget);

} // namespace ElevationShadows

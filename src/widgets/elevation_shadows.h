// The shadows under the raised frames every screen builds: cards (QFrame with the property
// card=true) cast the two-layer card shadow's main layer, app bars (appBar=true) the app-bar
// shadow. Screens only mark their frames; once installed, the shadow is attached when a marked
// frame is first polished or shown, and recoloured when the theme changes.
#pragma once

class QWidget;

namespace ElevationShadows {

// Watches the application for marked frames (idempotent).
void install();
// Recolours the shadows of every marked frame for the theme in effect.
void refresh();
// Attaches or recolours the shadow of one frame now; false when it is not a marked frame.
bool applyTo(QWidget *widget);

} // namespace ElevationShadows

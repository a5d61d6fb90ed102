// Theme-dependent colour tokens shared by the screens.
#pragma once

#include "utils/app_theme.h"

namespace AppColors {

QColor borderThemed(Brightness brightness);
QColor textSecondaryThemed(Brightness brightness);

// Secondary words on the page's own background or on a tinted panel, where the light grey
// above reads at only about 4.3:1: there the text theme's light secondary colour.
QColor textSecondaryOnTintThemed(Brightness brightness);

// Words (amounts, chips, captions) in a status or accent hue. The bright hues the screens use
// for icons, bars and fills read poorly as text: on white and on their own light tints they
// need a darker shade, on the dark theme's cards a lighter one. Each shade reads at 4.5:1 or
// more on the theme's cards, its page background and a tint of its own hue.
QColor successTextThemed(Brightness brightness); // greens: deposits, in, healthy, active
QColor dangerTextThemed(Brightness brightness);  // reds: withdrawals, out, failed, suspended
QColor warningTextThemed(Brightness brightness); // ambers and oranges: pending, important
QColor accentTextThemed(Brightness brightness);  // the primary blue: titles, net figures, links
QColor infoTextThemed(Brightness brightness);    // the lighter blues: general, information
QColor purpleTextThemed(Brightness brightness);  // commission, notifications

// The words' shade for a colour a screen was given for a status or kind (a chip's, a tile's):
// the colour itself where it already reads at 5:1 on the theme's cards and page, else the
// shade above of its hue (greys: the secondary text colour for tints).
QColor textShadeOf(const QColor &colour, Brightness brightness);

// The contrast ratio of two opaque colours, 1 to 21.
double contrastRatio(const QColor &a, const QColor &b);

// The fill of a small badge that carries a white count: a red deep enough that the thin
// strokes of its small white figures still read.
QColor badgeFill();

} // namespace AppColors

// The small per-screen choices every screen makes the same way: colours from the active theme,
// spacing, padding and font size from the window width. Pure functions, no state.
#pragma once

#include "utils/app_theme.h"
#include "utils/responsive.h"

#include <QMargins>

namespace ScreenHelpers {

QColor getPrimaryColor(const AppTheme &theme);
QColor getTextColor(const AppTheme &theme);
QColor getCardColor(const AppTheme &theme);
QColor getBorderColor(const AppTheme &theme);
QColor getShadowColor(const AppTheme &theme);
QColor getLightShadowColor(const AppTheme &theme);

// A width that is not a number counts as a wide window.
int getResponsiveFontSize(qreal width, int base);
int getResponsiveSpacing(qreal width);
// The dashboards space by size class instead of raw width.
int getResponsiveSpacing(WindowManager sizeClass);
QMargins getResponsivePadding(qreal width);

} // namespace ScreenHelpers

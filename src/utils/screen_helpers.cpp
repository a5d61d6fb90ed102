/*
 * Picks colours from the theme and sizes from the window width. Primary, text and card colours
 * come from the scheme, while border and shadow colours are fixed pairs chosen by isDark(). The
 * helpers taking a raw width share the steps at 350 and 400.
 */
#include "utils/screen_helpers.h"

#include <cmath>

namespace ScreenHelpers {

QColor getPrimaryColor(const AppTheme &theme)
{
    return theme.scheme.primary;
}

QColor getTextColor(const AppTheme &theme)
{
    return theme.scheme.onSurface;
}

QColor getCardColor(const AppTheme &theme)
{
    return theme.scheme.surface;
}

QColor getBorderColor(const AppTheme &theme)
{
    return theme.isDark() ? QColor(0xFF757575) : QColor(0xFFE0E0E0);
}

QColor getShadowColor(const AppTheme &theme)
{
    // The fourth value is alpha out of 255: 153 is 60 percent opaque, 77 about 30.
    return theme.isDark() ? QColor(0, 0, 0, 153) : QColor(128, 128, 128, 77);
}

QColor getLightShadowColor(const AppTheme &theme)
{
    return theme.isDark() ? QColor(255, 255, 255, 26) : QColor(255, 255, 255, 204);
}

int getResponsiveFontSize(qreal width, int base)
{
    if (std::isnan(width))
        return base;
    // With a base of 14, a width of 349 gives 12, 350 gives 13 and 400 gives 14.
    if (width < 350)
        return base - 2;
    if (width < 400)
        return base - 1;
    return base;
}

int getResponsiveSpacing(qreal width)
{
    if (std::isnan(width))
        return 16;
    if (width < 350)
        return 8;
    if (width < 400)
        return 12;
    return 16;
}

int getResponsiveSpacing(WindowManager sizeClass)
{
    return sizeClass == WindowManager::compact ? 12 : 16;
}

QMargins getResponsivePadding(qreal width)
{
    int p = 16;
    // NaN keeps the wide-window padding of 16.
    if (!std::isnan(width)) {
        if (width < 350)
            p = 12;
        else if (width < 400)
            p = 14;
    }
    return QMargins(p, p, p, p);
}

} // namespace ScreenHelpers

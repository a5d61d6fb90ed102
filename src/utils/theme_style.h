// Turns a theme into what Qt widgets understand: a palette for the colour roles and one
// application style sheet for shapes and borders. Both come only from the theme's values.
#pragma once

#include "utils/app_theme.h"

#include <QFont>
#include <QPalette>

// The width of a vertical scroll bar (the height of a horizontal one), in logical pixels.
inline constexpr int kScrollBarExtent = 10;

QPalette themePalette(const AppTheme &theme);
QString themeStyleSheet(const AppTheme &theme);
// The default font of every widget: the theme's family at body size.
QFont themeFont(const AppTheme &theme);
// A font for a text style (pixel size and weight).
QFont fontForStyle(const AppTextStyle &style);
// CSS weight (100..900) to Qt's weight.
QFont::Weight qtWeight(int cssWeight);

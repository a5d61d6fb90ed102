// Puts a theme into effect for every widget: the application palette, the one style sheet and
// the default font. Widgets that paint themselves read the theme in effect from here; the
// palette change that apply() causes makes them repaint.
#pragma once

#include "utils/app_theme.h"

class ThemeProvider;

namespace AppThemeApplier {

void apply(const AppTheme &theme);
// The theme in effect (the light theme until something is applied).
const AppTheme &current();
// Applies the provider's active theme now and again whenever it changes.
void follow(ThemeProvider *provider);

} // namespace AppThemeApplier

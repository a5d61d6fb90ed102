// Theme-dependent colour tokens shared by the screens.
#pragma once

#include "utils/app_theme.h"

namespace AppColors {

QColor borderThemed(Brightness brightness);
QColor textSecondaryThemed(Brightness brightness);

} // namespace AppColors

// The application's text styles: one family (Vazirmatn, Latin and Arabic script) for every
// style, main and secondary text colours by brightness.
#pragma once

#include "utils/app_theme.h"

AppTextTheme appTextTheme(Brightness brightness);

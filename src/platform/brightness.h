// Light or dark: what the operating system reports and what a theme is.
#pragma once

enum class Brightness { light, dark };

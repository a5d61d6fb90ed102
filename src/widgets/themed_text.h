// Fonts and text colours from the theme in effect, for widgets that style their labels one by one.
#pragma once

#include <QColor>
#include <QFont>

class QLabel;

// The theme's family at a pixel size and CSS weight (100..900).
QFont themedFont(int pixelSize, int cssWeight);
void setLabelColour(QLabel *label, const QColor &colour);

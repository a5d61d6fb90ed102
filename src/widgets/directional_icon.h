// Icons that point along the reading direction (a back arrow, a chevron to a next page): drawn
// once for left to right and mirrored while their widget is laid out right to left. The widget's
// direction is read when it changes, not when the icon is set: a widget built before it joins
// its window still reports the application's default direction then.
#pragma once

#include <QPixmap>

class QAbstractButton;
class QLabel;

namespace DirectionalIcon {

QPixmap forDirection(const QPixmap &leftToRight, Qt::LayoutDirection direction);

// Sets the icon (the pixmap) now and again on every later change of the widget's direction;
// a second call replaces the first one's pixmap.
void apply(QAbstractButton *button, const QPixmap &leftToRight);
void apply(QLabel *label, const QPixmap &leftToRight);

} // namespace DirectionalIcon

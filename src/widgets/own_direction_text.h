// Texts that come from outside the screen's language (a service's English notice on a Dari
// screen, a Latin client name) are laid out in their own base direction, the one of their first
// strong letter, as a label reads them: otherwise "Offices close early." on a right-to-left
// screen prints as ".Offices close early". The side they are aligned to stays the screen's.
#pragma once

#include <Qt>

#include <optional>

class QPainter;
class QRect;
class QString;

namespace OwnDirectionText {

// The direction of the first strong letter; none for a text of digits and signs alone.
std::optional<Qt::LayoutDirection> of(const QString &text);

// As QPainter::drawText(rect, flags, text), with the painter's layout direction taken as the
// screen's: leading and trailing alignments follow the screen, the text's order follows the text
// (the screen's where it has no strong letter).
void draw(QPainter *painter, const QRect &rect, int flags, const QString &text);

} // namespace OwnDirectionText
